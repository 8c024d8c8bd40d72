// The grid decoder on any payload. A failed decode leaves no cells and the earlier
// counts; a decode that succeeds gives Columns = cells / Rows, every cell reachable
// through Cell inside the grid and an error outside it; and for a payload without
// NUL that opens with five digits, the publisher's decoder reads the same cells. Under
// limits a decode either keeps nothing or reads exactly those cells, within the limits.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "release/grid_payload.h"
#include "service/convert_error.h"
#include "service/message_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    const std::string_view payload(reinterpret_cast<const char*>(bytes), size);
    velt::service::TKmMessageGrid grid;
    grid.Rows = 7;
    grid.Columns = 3;
    grid.Cells = {"stale"};
    try {
        grid.Decode(payload);
    } catch (const velt::service::EConvertError&) {
        FUZZ_REQUIRE(grid.Cells.empty(), "cells kept after a failed decode");
        FUZZ_REQUIRE(grid.Rows == 7 && grid.Columns == 3, "counts changed by a failed decode");
        return 0;
    }
    const auto cells = static_cast<int>(grid.Cells.size());
    FUZZ_REQUIRE(grid.Columns == (grid.Rows > 0 ? cells / grid.Rows : 0), "column count");

    // The corners of the grid and one step past each edge.
    const int rowProbes[] = {-1, 0, grid.Rows - 1, grid.Rows};
    const int columnProbes[] = {-1, 0, grid.Columns - 1, grid.Columns};
    for (int row : rowProbes) {
        for (int column : columnProbes) {
            const long index = static_cast<long>(row) * grid.Columns + column;
            const bool inside = row >= 0 && column >= 0 && column < grid.Columns && index < cells;
            try {
                const std::string& cell = grid.Cell(row, column);
                FUZZ_REQUIRE(inside, "Cell answered outside the grid");
                FUZZ_REQUIRE(&cell == &grid.Cells[static_cast<std::size_t>(index)], "wrong cell");
            } catch (const std::out_of_range&) {
                FUZZ_REQUIRE(!inside, "Cell refused a cell inside the grid");
            }
        }
    }

    // The same payload under limits taken from its own first bytes: either it is
    // refused with nothing kept, or it decodes exactly as without limits, within them.
    velt::service::GridLimits limits;
    limits.maxRows = size > 0 ? bytes[0] % 16 : 0;
    limits.maxCells = size > 1 ? bytes[1] % 64 : 0;
    limits.maxCellBytes = size > 2 ? bytes[2] % 32 : 0;
    limits.maxPayloadBytes = size > 3 ? bytes[3] * 4u : 0;
    velt::service::TKmMessageGrid bounded;
    bounded.Rows = 7;
    bounded.Columns = 3;
    try {
        bounded.Decode(payload, limits);
        FUZZ_REQUIRE(bounded.Rows == grid.Rows && bounded.Columns == grid.Columns &&
                         bounded.Cells == grid.Cells,
                     "a decode within limits reads other cells");
        FUZZ_REQUIRE(bounded.Rows <= limits.maxRows && bounded.Cells.size() <= limits.maxCells,
                     "a decode kept more than its limits");
        for (const std::string& cell : bounded.Cells)
            FUZZ_REQUIRE(cell.size() <= limits.maxCellBytes, "a cell longer than its limit kept");
    } catch (const velt::service::GridLimitError&) {
        FUZZ_REQUIRE(bounded.Cells.empty() && bounded.Rows == 7 && bounded.Columns == 3,
                     "a refused decode kept something");
    }

    if (payload.find('\0') == std::string_view::npos) {
        const auto published = velt::release::DecodeGridPayload(payload);
        if (published) {
            FUZZ_REQUIRE(static_cast<int>(published->rows) == grid.Rows, "row counts differ");
            FUZZ_REQUIRE(published->cells == grid.Cells, "the two grid decoders read different cells");
        }
    }
    return 0;
}
