// A stretch of an open file that a reply sends as it is. The host hands it from the
// file to the socket inside the kernel (sendfile), so a large archive never passes
// through the host's memory and is never copied per request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/unique_fd.h"

namespace velt::server {

class FileRegion {
public:
    // Takes the descriptor and closes it when the last holder lets go. The file must
    // not change while a reply sends it; the host's files are replaced, never written
    // over.
    FileRegion(platform::UniqueFd fd, uint64_t offset, uint64_t length);
    FileRegion(const FileRegion&) = delete;
    FileRegion& operator=(const FileRegion&) = delete;

    int fd() const { return fd_.Get(); }
    uint64_t offset() const { return offset_; }
    uint64_t length() const { return length_; }

    // The first maxBytes bytes of the region (all of it by default), read into memory.
    // Throws std::runtime_error when the file cannot be read or is shorter.
    std::string Read(uint64_t maxBytes = UINT64_MAX) const;

private:
    platform::UniqueFd fd_;
    uint64_t offset_;
    uint64_t length_;
};

}  // namespace velt::server
