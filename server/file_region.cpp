/*
 * Holds a descriptor with an offset and length. Read copies the start of that stretch into memory
 * with positioned reads, which leave the descriptor's file position untouched.
 */
#include "server/file_region.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace velt::server {

FileRegion::FileRegion(platform::UniqueFd fd, uint64_t offset, uint64_t length)
    : fd_(std::move(fd)), offset_(offset), length_(length) {}

std::string FileRegion::Read(uint64_t maxBytes) const {
    // The buffer is capped at the region's length, whatever maxBytes asks.
    std::string bytes(static_cast<std::size_t>(std::min(maxBytes, length_)), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd_.Get(), bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset_ + done));
        // An interrupted read is simply retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error(std::string("cannot read a reply file: ") + std::strerror(errno));
        // Zero bytes means end of file before the region was filled.
        if (got == 0) throw std::runtime_error("a reply file is shorter than its region");
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace velt::server
