#include "platform/unique_fd.h"

#include <unistd.h>

namespace velt::platform {

void UniqueFd::Reset(int fd) noexcept {
    // A close interrupted by a signal has still released the descriptor on Linux:
    // never retried, as a retry could close one that another thread just opened.
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

bool UniqueFd::Close() noexcept {
    if (fd_ < 0) return true;
    return ::close(std::exchange(fd_, -1)) == 0;
}

}  // namespace velt::platform
