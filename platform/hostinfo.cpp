// The host name and its first IPv4 address, through the BSD socket calls that Linux
// and Winsock share.
#include "platform/hostinfo.h"

#include <cstring>

#ifdef _WIN32
#include "platform/winsock_win32.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velt::platform {
namespace {
bool StartWinsock() { return true; }
}  // namespace
}  // namespace velt::platform
#endif

namespace velt::platform {

std::string HostName() {
    if (!StartWinsock()) return {};
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::optional<std::array<uint8_t, 4>> FirstIpv4Address(const std::string& hostName) {
    if (hostName.empty() || !StartWinsock()) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one result per address, not one per socket type
    addrinfo* results = nullptr;
    if (::getaddrinfo(hostName.c_str(), nullptr, &hints, &results) != 0 || !results) return std::nullopt;
    std::optional<std::array<uint8_t, 4>> address;
    for (const addrinfo* ai = results; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        std::array<uint8_t, 4> octets{};
        std::memcpy(octets.data(), &in->sin_addr.s_addr, 4);  // network order: first octet first
        address = octets;
        break;
    }
    ::freeaddrinfo(results);
    return address;
}

}  // namespace velt::platform
