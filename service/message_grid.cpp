#include "service/message_grid.h"

#include <algorithm>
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

std::string Beyond(std::string_view what, std::size_t found, std::size_t limit) {
    return "the grid holds " + std::to_string(found) + " " + std::string(what) +
           ", more than the " + std::to_string(limit) + " it may hold";
}

// Checks the payload against the limits without keeping anything of it: the cells are
// counted and measured between separators (a separator at the very end counts as one
// cell more than the splitter keeps, which only makes the count safe).
void CheckLimits(std::string_view text, const GridLimits& limits) {
    if (text.size() > limits.maxPayloadBytes)
        throw GridLimitError(Beyond("bytes", text.size(), limits.maxPayloadBytes));
    const int rows = ParseRowCount(text.substr(0, kRowCountWidth));
    if (rows > limits.maxRows)
        throw GridLimitError(Beyond("rows", static_cast<std::size_t>(rows), limits.maxRows));
    if (text.size() <= kRowCountWidth) return;
    const std::string_view cells = text.substr(kRowCountWidth);
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(cells.find(kCellSeparator, start), cells.size());
        if (++count > limits.maxCells)
            throw GridLimitError("the grid holds more than the " + std::to_string(limits.maxCells) +
                                 " cells it may hold");
        if (end - start > limits.maxCellBytes)
            throw GridLimitError("cell " + std::to_string(count) + " holds " +
                                 std::to_string(end - start) + " bytes, more than the " +
                                 std::to_string(limits.maxCellBytes) + " a cell may hold");
        if (end == cells.size()) return;
        start = end + 1;
    }
}

}  // namespace

void TKmMessageGrid::Decode(std::string_view text, const GridLimits& limits) {
    const std::string_view content = text.substr(0, text.find('\0'));
    try {
        CheckLimits(content, limits);
    } catch (...) {
        Cells.clear();
        throw;
    }
    Decode(content);
}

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
