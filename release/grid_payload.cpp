#include "release/grid_payload.h"

#include <cstdio>

namespace velt::release {

namespace {

bool CellByteAllowed(char c) {
    return c != '\0' && c != '\x14' && c != kCellSeparator && c != '\x1F';
}

}  // namespace

std::string EncodeGridPayload(const std::vector<GridRow>& rows) {
    if (rows.size() > kMaxGridRows)
        throw std::invalid_argument("a grid payload holds at most 99999 rows");
    char count[6];
    std::snprintf(count, sizeof count, "%05zu", rows.size());
    std::string payload(count, 5);
    for (const GridRow& row : rows) {
        for (const std::string& cell : row) {
            for (char c : cell)
                if (!CellByteAllowed(c))
                    throw std::invalid_argument("a grid cell holds a reserved byte: " + cell);
            payload += cell;
            payload.push_back(kCellSeparator);
        }
    }
    return payload;
}

std::optional<DecodedGrid> DecodeGridPayload(std::string_view payload) {
    if (payload.size() < 5) return std::nullopt;
    DecodedGrid grid;
    for (char c : payload.substr(0, 5)) {
        if (c < '0' || c > '9') return std::nullopt;
        grid.rows = grid.rows * 10 + static_cast<size_t>(c - '0');
    }
    std::string_view rest = payload.substr(5);
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find(kCellSeparator, start);
        if (end == std::string_view::npos) {
            grid.cells.emplace_back(rest.substr(start));
            break;
        }
        grid.cells.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return grid;
}

}  // namespace velt::release
