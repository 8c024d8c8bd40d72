// Prints this machine's first IPv4 address in dotted text, found the way the launcher
// finds its own, so that scripts can admit or refuse this workstation exactly.
// Prints nothing and exits 1 when the host name resolves to no IPv4 address.
#include "platform/hostinfo.h"

#include <cstdio>

int main() {
    const auto address = velt::platform::FirstIpv4Address(velt::platform::HostName());
    if (!address) return 1;
    std::printf("%u.%u.%u.%u\n", (*address)[0], (*address)[1], (*address)[2], (*address)[3]);
    return 0;
}
