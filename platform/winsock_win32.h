// Winsock is started once per process before the first socket or name look-up, and
// left running until the process ends. Windows only.
#pragma once

namespace velt::platform {

// False when Winsock 2.2 is not available.
bool StartWinsock();

}  // namespace velt::platform
