// Windows error codes as the errno values the POSIX side reports, so that callers test
// one set of codes (EEXIST, ENOENT, EACCES...) whatever the system. Windows only.
#pragma once

#include <system_error>

#include "platform/windows_api.h"

namespace velt::platform {

// The generic (errno) code nearest to a Windows error code; EIO when none is near.
std::error_code GenericErrorOf(DWORD windowsError);

// The same for ::GetLastError().
inline std::error_code LastWindowsError() { return GenericErrorOf(::GetLastError()); }

}  // namespace velt::platform
