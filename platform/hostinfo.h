// The workstation's host name and the first IPv4 address it resolves to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velt::platform {

std::string HostName();

// The first IPv4 address that the name resolves to; nothing when it has none.
std::optional<std::array<uint8_t, 4>> FirstIpv4Address(const std::string& hostName);

}  // namespace velt::platform
