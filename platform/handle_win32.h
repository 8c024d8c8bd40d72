// A kernel HANDLE in the owned descriptor (see unique_fd_win32.cpp). Windows only.
#pragma once

#include "platform/unique_fd.h"
#include "platform/windows_api.h"

namespace velt::platform {

// Empty for INVALID_HANDLE_VALUE or a null handle.
inline UniqueFd HoldHandle(HANDLE handle) noexcept {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return UniqueFd();
    return UniqueFd(::HandleToLong(handle));
}

inline HANDLE HandleOf(const UniqueFd& fd) noexcept {
    return fd.IsOpen() ? ::LongToHandle(fd.Get()) : INVALID_HANDLE_VALUE;
}

}  // namespace velt::platform
