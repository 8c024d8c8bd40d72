// The workstation's identity: its host name and the first IPv4 address that the host
// name resolves to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velt::app {

struct TLocalInfo {
    std::string HostName;  // without leading or trailing blanks and control characters
    int32_t Octet1 = 0;    // the octets in the order of the dotted form
    int32_t Octet2 = 0;
    int32_t Octet3 = 0;
    int32_t Octet4 = 0;
};

// "%d.%d.%d.%d" of the four octets.
std::string AddressText(const TLocalInfo& info);

// The identity from a host name and its first address. Without an address the octets
// stay 0 and the address text is empty, so that no admission rule can match it.
void MakeLocalInfo(const std::string& rawHostName,
                   const std::optional<std::array<uint8_t, 4>>& firstAddress,
                   std::string& addressText, TLocalInfo& info);

// Takes this machine's identity.
void GetLocalInfo(std::string& addressText, TLocalInfo& info);

}  // namespace velt::app
