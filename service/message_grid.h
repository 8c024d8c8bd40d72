// Decodes a grid payload: five bytes holding the row count in decimal, then the cells
// row after row, separated by 0x1E. The column count is the cell count divided by the
// row count; the payload carries none.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velt::service {

// How much of a payload a decode may keep: announced rows, cells in all, bytes of one
// cell, and bytes of the payload (up to its first 0x00).
struct GridLimits {
    int maxRows = 0;
    std::size_t maxCells = 0;
    std::size_t maxCellBytes = 0;
    std::size_t maxPayloadBytes = 0;
};

// A payload beyond the limits; the text says which limit and by how much.
class GridLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TKmMessageGrid {
public:
    int Rows = 0;
    int Columns = 0;
    std::vector<std::string> Cells;  // row after row

    // The payload is text: it ends at its first 0x00. Throws EConvertError when the
    // first five bytes are not a decimal number; Cells is then empty and Rows and
    // Columns keep their values.
    void Decode(std::string_view text);

    // As Decode, once the payload is found within the limits by a scan that keeps
    // nothing; beyond them throws GridLimitError, with Cells empty and Rows and
    // Columns as they were. For payloads from a peer nobody vouches for.
    void Decode(std::string_view text, const GridLimits& limits);

    // Item row * Columns + column of Cells; throws std::out_of_range outside it.
    const std::string& Cell(int row, int column) const;
};

}  // namespace velt::service
