// What a service hands back to the host for one call: an error number and the reply
// data, held in pieces so that large data goes out from where it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/file_region.h"

namespace velt::server {

struct ServiceReply {
    uint32_t error = 0;                       // 0, or a call-protocol error number
    std::shared_ptr<const std::string> data;  // reply data (may be null = none)
    // Further reply data sent after data, piece by piece, without being joined: a
    // large payload held elsewhere goes out uncopied.
    std::vector<std::shared_ptr<const std::string>> more;
    // The last of the reply data, sent from the file by the kernel (an archive).
    std::shared_ptr<const FileRegion> file = nullptr;
};

// The length of all the reply data: data, more and file.
std::size_t ReplyDataLength(const ServiceReply& reply);

}  // namespace velt::server
