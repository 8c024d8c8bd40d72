// On Windows the descriptor is a kernel HANDLE held in its 32 significant bits
// (HandleToLong): the system keeps handles within them so that 32- and 64-bit
// programs can share them, and a real handle is never negative.
#include "platform/unique_fd.h"

#include "platform/windows_api.h"

namespace velt::platform {

void UniqueFd::Reset(int fd) noexcept {
    if (fd_ >= 0 && fd_ != fd) ::CloseHandle(::LongToHandle(fd_));
    fd_ = fd;
}

bool UniqueFd::Close() noexcept {
    if (fd_ < 0) return true;
    return ::CloseHandle(::LongToHandle(std::exchange(fd_, -1))) != 0;
}

}  // namespace velt::platform
