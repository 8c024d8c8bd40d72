// The grid payload of the file-list reply: five digits holding the row count, then
// the cells row after row, separated by byte 0x1E.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velt::release {

constexpr char kCellSeparator = '\x1E';
constexpr size_t kMaxGridRows = 99999;

using GridRow = std::vector<std::string>;

// Every cell is followed by 0x1E (rather than the cells only joined) so that an
// empty last cell survives: a reader drops a separator at the very end but counts
// every cell before it. Throws std::invalid_argument for what the payload cannot
// carry: more than 99999 rows, or a cell holding 0x00, 0x14 (the binary escape of
// the reply body), 0x1E or 0x1F.
std::string EncodeGridPayload(const std::vector<GridRow>& rows);

struct DecodedGrid {
    size_t rows = 0;
    std::vector<std::string> cells;  // row after row, as the receiver splits them
};

// Nothing when the first five bytes are not decimal digits. The cells are split as
// the launcher splits them: two separators in a row give an empty cell, a separator
// at the end gives none.
std::optional<DecodedGrid> DecodeGridPayload(std::string_view payload);

}  // namespace velt::release
