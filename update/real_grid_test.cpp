/*
 * Tests TRealGrid on its own: cell texts in appended rows, row removal by SetRowCount(0) and by
 * Clear, the exact text of the bounds errors, the forms AsInteger accepts and rejects, and the
 * order of change notifications the view receives. ErrorText turns a GridError into its message,
 * so each expectation compares whole texts.
 */
#include "update/real_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velt::update {
namespace {

using ::testing::ElementsAre;

// Returns the GridError message, or "(no error)" when the action does not throw. Any other
// exception leaves the helper and fails the test.
std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const GridError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(RealGridTest, AppendedRowIsTheLastAndCellsKeepTheirTexts) {
    TRealGrid grid;
    grid.AppendRow(true, false, false);
    grid.Cells(0, 0).SetAsString("VeltLog.exe");
    grid.AppendRow(true, false, false);
    ASSERT_EQ(grid.RowCount(), 2);
    // RowCount() - 1 is 1 here, the row appended just above.
    grid.Cells(2, grid.RowCount() - 1).SetAsString(" 2008-11-27 ");

    EXPECT_EQ(grid.Cells(0, 0).AsString(), "VeltLog.exe");
    EXPECT_EQ(grid.Cells(1, 0).AsString(), "");
    EXPECT_EQ(grid.Cells(2, 1).AsString(), " 2008-11-27 ");  // kept whole, not trimmed
}

TEST(RealGridTest, RowCountZeroAndClearRemoveAllRows) {
    TRealGrid grid;
    for (int i = 0; i < 3; ++i) grid.AppendRow(true, false, false);
    grid.SetRow(2);
    // Dropping all rows also drops current row 2, so Row() reads -1.
    grid.SetRowCount(0);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.Row(), -1);

    grid.AppendRow(true, false, false);
    grid.Cells(0, 0).SetAsString("x");
    grid.Clear();
    EXPECT_EQ(grid.RowCount(), 0);
    grid.AppendRow(true, false, false);
    // Clear dropped the old row's array, so the appended row starts with empty texts.
    EXPECT_EQ(grid.Cells(0, 0).AsString(), "");  // no text survives into a new row
}

TEST(RealGridTest, BoundsErrorsNameTheIndex) {
    TRealGrid grid;
    grid.AppendRow(true, false, false);
    struct Case {
        int col, row;
        const char* text;
    };
    const Case cases[] = {
        {3, 0, "Cells col bounds error[3]"},
        {-1, 0, "Cells col bounds error[-1]"},
        {0, 1, "Cells row bounds error[1]"},
        {2, -1, "Cells row bounds error[-1]"},
        {5, 9, "Cells col bounds error[5]"},  // the column is checked first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorText([&] { grid.Cells(c.col, c.row); }), c.text)
            << c.col << "," << c.row;
    }
    TRealGrid empty;
    // In an empty grid column 0 is valid, so the row check reports index 0.
    EXPECT_EQ(ErrorText([&] { empty.Cells(0, 0); }), "Cells row bounds error[0]");
}

TEST(RealGridTest, AsIntegerReadsDecimalInt32AndRejectsEverythingElse) {
    TRealGrid grid;
    grid.AppendRow(true, false, false);
    // One handle is reused for every text; it stays valid because row 0 is never removed.
    auto cell = grid.Cells(1, 0);
    struct Good {
        const char* text;
        int value;
    };
    const Good good[] = {{"", 0},          {"0", 0},   {"100", 100},
                         {"-7", -7},       {"+12", 12}, {"2147483647", 2147483647},
                         {"-2147483648", -2147483647 - 1}};
    for (const Good& g : good) {
        cell.SetAsString(g.text);
        EXPECT_EQ(cell.AsInteger(), g.value) << g.text;
    }
    // "2147483648" is one past the int32 maximum. "+-1" keeps its '+' because a '-' follows.
    // "0x10" stops parsing at the 'x'.
    const char* bad[] = {"abc", "12a", " 12", "12 ", "2147483648", "1.5", "+", "-", "+-1", "0x10"};
    for (const char* text : bad) {
        cell.SetAsString(text);
        EXPECT_THROW(cell.AsInteger(), GridConvertError) << text;
    }
}

TEST(RealGridTest, ViewIsToldOfEveryChangeButNotOfUnchangedTexts) {
    TRealGrid grid;
    std::vector<std::string> seen;
    grid.SetOnChange([&](const GridChange& c) {
        switch (c.kind) {
            case GridChange::Kind::Rows: seen.push_back("rows"); break;
            case GridChange::Kind::Cell:
                seen.push_back("cell " + std::to_string(c.col) + "," + std::to_string(c.row));
                break;
            case GridChange::Kind::CurrentRow: seen.push_back("row " + std::to_string(c.row)); break;
            case GridChange::Kind::Focus: seen.push_back("focus"); break;
        }
    });
    grid.AppendRow(true, false, false);
    grid.Cells(2, 0).SetAsString("a");
    // The second, identical write must add no entry to seen.
    grid.Cells(2, 0).SetAsString("a");
    grid.SetFocus();
    grid.SetRow(0);
    grid.SetRowCount(0);
    // The final "rows" entry comes from SetRowCount(0); this Clear adds nothing.
    grid.Clear();  // already empty
    EXPECT_THAT(seen, ElementsAre("rows", "cell 2,0", "focus", "row 0", "rows"));
    // Row 0 vanished with SetRowCount(0), so making it current is a bounds error.
    EXPECT_EQ(ErrorText([&] { grid.SetRow(0); }), "Row bounds error[0]");
}

}  // namespace
}  // namespace velt::update
