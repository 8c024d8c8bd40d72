#include "service/message_grid.h"

#include <limits>
#include <stdexcept>

#include "service/convert_error.h"
#include "service/field_split.h"

namespace velt::service {

namespace {

constexpr std::size_t kRowCountWidth = 5;

// A decimal integer as the row count is written: leading blanks, an optional sign,
// at least one digit and nothing after the digits.
int ParseRowCount(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    const std::size_t firstDigit = p;
    long long value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        value = value * 10 + (text[p++] - '0');
    }
    if (p == firstDigit || p != text.size()) {
        throw EConvertError("'" + std::string(text) + "' is not a valid row count");
    }
    // Five bytes cannot overflow an int, but keep the guard honest.
    if (value > std::numeric_limits<int>::max()) {
        throw EConvertError("'" + std::string(text) + "' is out of range for a row count");
    }
    return negative ? -static_cast<int>(value) : static_cast<int>(value);
}

}  // namespace

void TKmMessageGrid::Decode(std::string_view text) {
    Cells.clear();
    text = text.substr(0, text.find('\0'));
    const int rows = ParseRowCount(text.substr(0, kRowCountWidth));
    Rows = rows;
    if (text.size() > kRowCountWidth) {
        SplitText({static_cast<unsigned char>(kCellSeparator)}, {}, text.substr(kRowCountWidth),
                  &Cells);
    }
    Columns = Rows > 0 ? static_cast<int>(Cells.size()) / Rows : 0;
}

const std::string& TKmMessageGrid::Cell(int row, int column) const {
    if (row < 0 || column < 0 || column >= Columns) {
        throw std::out_of_range("grid cell (" + std::to_string(row) + ", " +
                                std::to_string(column) + ") is outside the grid");
    }
    const std::size_t index = static_cast<std::size_t>(row) * Columns + column;
    if (index >= Cells.size()) {
        throw std::out_of_range("grid cell (" + std::to_string(row) + ", " +
                                std::to_string(column) + ") is outside the grid");
    }
    return Cells[index];
}

}  // namespace velt::service
