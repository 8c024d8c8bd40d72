// Decodes a grid payload: five bytes holding the row count in decimal, then the cells
// row after row, separated by 0x1E. The column count is the cell count divided by the
// row count; the payload carries none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velt::service {

class TKmMessageGrid {
public:
    int Rows = 0;
    int Columns = 0;
    std::vector<std::string> Cells;  // row after row

    // The payload is text: it ends at its first 0x00. Throws EConvertError when the
    // first five bytes are not a decimal number; Cells is then empty and Rows and
    // Columns keep their values.
    void Decode(std::string_view text);

    // Item row * Columns + column of Cells; throws std::out_of_range outside it.
    const std::string& Cell(int row, int column) const;
};

}  // namespace velt::service
