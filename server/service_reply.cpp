/*
 * Sums the lengths of a reply's data, its further pieces and its file region, counting each null
 * piece as empty.
 */
#include "server/service_reply.h"

namespace velt::server {

std::size_t ReplyDataLength(const ServiceReply& reply) {
    std::size_t total = reply.data ? reply.data->size() : 0;
    for (const auto& piece : reply.more) total += piece ? piece->size() : 0;
    if (reply.file) total += static_cast<std::size_t>(reply.file->length());
    return total;
}

}  // namespace velt::server
