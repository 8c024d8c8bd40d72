/*
 * Decodes fixed payloads and compares the resulting rows, columns and cells. It checks row-major
 * indexing through Cell and what a bad row count leaves behind.
 */
#include "service/message_grid.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "service/convert_error.h"

namespace velt::service {
namespace {

using namespace std::string_literals;

TEST(TKmMessageGrid, DecodesRowsColumnsAndCells) {
    struct Case {
        const char* name;
        std::string payload;
        int rows, columns;
        std::vector<std::string> cells;
    };
    // Some cases expect integer division: "remainder dropped" has 3 cells over 2 rows, giving 1
    // column with all 3 cells kept. "no rows, cells kept" shows a zero row count forcing Columns
    // to 0 while the cells stay.
    const std::vector<Case> cases = {
        {"two rows of two", "00002a\x1E" "1\x1E" "b\x1E" "2", 2, 2, {"a", "1", "b", "2"}},
        {"three rows of two", "00003a\x1E" "b\x1E" "c\x1E" "d\x1E" "e\x1E" "f", 3, 2,
         {"a", "b", "c", "d", "e", "f"}},
        {"remainder dropped", "00002a\x1E" "b\x1E" "c", 2, 1, {"a", "b", "c"}},
        {"row count alone", "00000", 0, 0, {}},
        {"empty middle cell", "00001a\x1E\x1E" "c", 1, 3, {"a", "", "c"}},
        {"cells end at 0x00", "00001a\x1E" "b\0\x1E" "c"s, 1, 2, {"a", "b"}},
        {"no rows, cells kept", "00000a\x1E" "b", 0, 0, {"a", "b"}},
    };
    for (const Case& c : cases) {
        TKmMessageGrid grid;
        // The stale cell proves that Decode empties Cells before filling them again.
        grid.Cells = {"stale"};
        grid.Decode(c.payload);
        EXPECT_EQ(grid.Rows, c.rows) << c.name;
        EXPECT_EQ(grid.Columns, c.columns) << c.name;
        EXPECT_EQ(grid.Cells, c.cells) << c.name;
    }
}

TEST(TKmMessageGrid, CellIndexesRowAfterRow) {
    TKmMessageGrid grid;
    grid.Decode("00002a\x1E" "1\x1E" "b\x1E" "2");
    EXPECT_EQ(grid.Cell(1, 0), "b");
    EXPECT_EQ(grid.Cell(0, 1), "1");
    // Column 2 is refused because it equals Columns (2).
    EXPECT_THROW(grid.Cell(0, 2), std::out_of_range);
    // Row 2 passes the column check, but index 2*2+0 = 4 is not below the 4 cells, so the second
    // guard throws.
    EXPECT_THROW(grid.Cell(2, 0), std::out_of_range);
}

TEST(TKmMessageGrid, BadRowCountRaisesAndKeepsCounts) {
    // "12 45a" fails because the digits stop at the blank before the fifth byte. "" and "abc" fail
    // because no digit is found.
    for (const char* payload : {"0000xa\x1E" "b", "", "abc", "12 45a"}) {
        TKmMessageGrid grid;
        // A good decode first sets Rows and Columns to 2, so the loop can check that a failed
        // decode keeps them while emptying Cells.
        grid.Decode("00002a\x1E" "1\x1E" "b\x1E" "2");
        EXPECT_THROW(grid.Decode(payload), EConvertError) << payload;
        EXPECT_TRUE(grid.Cells.empty()) << payload;
        EXPECT_EQ(grid.Rows, 2) << payload;
        EXPECT_EQ(grid.Columns, 2) << payload;
    }
}

}  // namespace
}  // namespace velt::service
