// The service message format as the host sees it. A request is a 69-byte header,
// "###", 0x1F, each parameter followed by 0x1F, and a closing 0x00. A reply is the
// request's header with the status byte (offset 57) set to "Y" or "N", then the
// fields separated by 0x1F with nothing after the last.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velt::server {

inline constexpr std::size_t kMessageHeaderSize = 69;
inline constexpr std::size_t kMessageStatusOffset = 57;
inline constexpr char kFieldSeparator = '\x1F';
inline constexpr char kCellSeparator = '\x1E';
inline constexpr char kBinaryMarker = '\x14';
// The eight decimal digits of a binary payload's length.
inline constexpr std::size_t kMaxBinaryPayload = 99999999;
// The five decimal digits of a grid payload's row count.
inline constexpr std::size_t kMaxGridRows = 99999;

struct Request {
    std::string header;               // the first 69 bytes
    std::vector<std::string> params;  // in the order sent, 0x00 bytes kept
};

// Nothing when the data is not a request: shorter than 74 bytes, no "###" and 0x1F
// after the header, a parameter not ended by 0x1F, no closing 0x00.
std::optional<Request> ParseRequest(std::string_view data);

// The reply header: the request's first 69 bytes (padded with blanks when shorter)
// with the status byte set.
std::string ReplyHeader(std::string_view requestData, bool ok);

// The header and the fields joined by 0x1F.
std::string BuildReply(std::string_view requestData, bool ok,
                       const std::vector<std::string>& fields);

// A grid payload: the row count in five digits, then every cell followed by 0x1E.
// Ending each cell (rather than only joining them) keeps an empty last cell: a
// reader drops a separator at the very end but counts every cell before it.
// Throws std::length_error over 99999 rows and std::invalid_argument for a cell
// holding 0x00, 0x14, 0x1E or 0x1F.
std::string EncodeGrid(const std::vector<std::vector<std::string>>& rows);

// The 9 bytes before a binary payload's data: 0x14 and the length in eight digits.
// Throws std::length_error over 99999999 bytes.
std::string BinaryPayloadPrefix(std::size_t dataLength);

}  // namespace velt::server
