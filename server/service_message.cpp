/*
 * Parses service requests and builds replies in the message format. BuildReply goes through
 * ReplyHeader, so a reply keeps the request's header with only the status byte changed. The two
 * encoders check their digit limits before formatting.
 */
#include "server/service_message.h"

#include <cstdio>
#include <stdexcept>

namespace velt::server {

std::optional<Request> ParseRequest(std::string_view data) {
    using service::wire::kHeaderEndMark;
    const std::size_t fixedSize = service::wire::kRequestFixedSize;
    // The length test goes first, because the other two tests read at a fixed offset and at the
    // last byte.
    if (data.size() < fixedSize + 1 || data.substr(kMessageHeaderSize, kHeaderEndMark.size()) != kHeaderEndMark ||
        data.back() != service::wire::kRequestEnd)
        return std::nullopt;
    Request request;
    request.header.assign(data.substr(0, kMessageHeaderSize));
    std::string_view params = data.substr(fixedSize, data.size() - fixedSize - 1);
    // Each parameter must end in 0x1F: "42", 0x1F, "D", 0x1F yields "42" and then "D", while a
    // trailing byte with no 0x1F after it refuses the whole request.
    while (!params.empty()) {
        const std::size_t end = params.find(kFieldSeparator);
        if (end == std::string_view::npos) return std::nullopt;
        request.params.emplace_back(params.substr(0, end));
        params.remove_prefix(end + 1);
    }
    return request;
}

std::string ReplyHeader(std::string_view requestData, bool ok) {
    std::string header(requestData.substr(0, kMessageHeaderSize));
    // Padding before the status write keeps the status offset inside the header even for a request
    // only a few bytes long.
    header.resize(kMessageHeaderSize, ' ');
    header[kMessageStatusOffset] = ok ? service::wire::kStatusOk : service::wire::kStatusFailed;
    return header;
}

std::string BuildReply(std::string_view requestData, bool ok,
                       const std::vector<std::string>& fields) {
    std::string reply = ReplyHeader(requestData, ok);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) reply.push_back(kFieldSeparator);
        reply.append(fields[i]);
    }
    return reply;
}

std::string EncodeGrid(const std::vector<std::vector<std::string>>& rows) {
    if (rows.size() > kMaxGridRows) throw std::length_error("grid over 99999 rows");
    return release::EncodeGridPayload(rows);
}

std::string BinaryPayloadPrefix(std::size_t dataLength) {
    // With at most eight digits the prefix is always nine bytes: 1234 gives the marker, then
    // "00001234".
    if (dataLength > kMaxBinaryPayload) throw std::length_error("binary payload over 99999999 bytes");
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%c%08zu", kBinaryMarker, dataLength);
    return prefix;
}

}  // namespace velt::server
