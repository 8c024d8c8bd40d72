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

#include "release/grid_payload.h"
#include "service/message_wire.h"

namespace velt::server {

inline constexpr std::size_t kMessageHeaderSize = service::wire::kHeaderSize;
inline constexpr std::size_t kMessageStatusOffset = service::wire::kStatusOffset;
inline constexpr char kFieldSeparator = service::wire::kFieldSeparator;
inline constexpr char kBinaryMarker = service::wire::kBinaryMarker;
// The eight decimal digits of a binary payload's length.
inline constexpr std::size_t kMaxBinaryPayload = service::wire::kMaxBinaryPayload;
// The five decimal digits of a grid payload's row count.
inline constexpr std::size_t kMaxGridRows = release::kMaxGridRows;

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

// A grid payload, encoded by the release layer's encoder (the publisher writes
// release.grid with the same one). Throws std::length_error over 99999 rows and
// std::invalid_argument for a cell holding 0x00, 0x14, 0x1E or 0x1F.
std::string EncodeGrid(const std::vector<std::vector<std::string>>& rows);

// The 9 bytes before a binary payload's data: 0x14 and the length in eight digits.
// Throws std::length_error over 99999999 bytes.
std::string BinaryPayloadPrefix(std::size_t dataLength);

}  // namespace velt::server
