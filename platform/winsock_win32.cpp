/*
 * Starts Winsock 2.2 on the first call only, and returns that first result on every later call.
 */
#include "platform/winsock_win32.h"

#include <winsock2.h>

namespace velt::platform {

bool StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace velt::platform
