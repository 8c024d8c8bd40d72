// What a service hands back to the host for one call: an error number and the reply
// data, held in pieces so that large data goes out from where it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/file_region.h"

namespace velt::server {

struct ServiceReply {
    ServiceReply() = default;
    ServiceReply(uint32_t error, std::shared_ptr<const std::string> data,
                 std::vector<std::shared_ptr<const std::string>> more = {},
                 std::shared_ptr<const FileRegion> file = nullptr)
        : error(error), data(std::move(data)), more(std::move(more)), file(std::move(file)) {}

    uint32_t error = 0;                       // 0, or a call-protocol error number
    std::shared_ptr<const std::string> data;  // reply data (may be null = none)
    // Further reply data sent after data, piece by piece, without being joined: a
    // large payload held elsewhere goes out uncopied.
    std::vector<std::shared_ptr<const std::string>> more;
    // The last of the reply data, sent from the file by the kernel (an archive).
    std::shared_ptr<const FileRegion> file = nullptr;
    // The release a file list came from, for the log and the workstation records: its
    // number, or "unsigned" for a plain folder; empty for other replies.
    std::string release;
};

// The length of all the reply data: data, more and file.
std::size_t ReplyDataLength(const ServiceReply& reply);

}  // namespace velt::server
