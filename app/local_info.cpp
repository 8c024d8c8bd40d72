#include "app/local_info.h"

#include <cstdio>

#include "platform/hostinfo.h"

namespace velt::app {
namespace {

// Blanks and control characters: every byte up to and including the space.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string AddressText(const TLocalInfo& info) {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", info.Octet1, info.Octet2, info.Octet3,
                  info.Octet4);
    return text;
}

void MakeLocalInfo(const std::string& rawHostName,
                   const std::optional<std::array<uint8_t, 4>>& firstAddress,
                   std::string& addressText, TLocalInfo& info) {
    info = TLocalInfo{};
    addressText.clear();

    // The name is cut at its first NUL, as a C buffer would hold it.
    std::string name = rawHostName.substr(0, rawHostName.find('\0'));
    size_t first = 0, last = name.size();
    while (first < last && IsBlankOrControl(name[first])) ++first;
    while (last > first && IsBlankOrControl(name[last - 1])) --last;
    info.HostName = name.substr(first, last - first);

    if (!firstAddress) return;
    info.Octet1 = (*firstAddress)[0];
    info.Octet2 = (*firstAddress)[1];
    info.Octet3 = (*firstAddress)[2];
    info.Octet4 = (*firstAddress)[3];
    addressText = AddressText(info);
}

void GetLocalInfo(std::string& addressText, TLocalInfo& info) {
    std::string name = platform::HostName();
    MakeLocalInfo(name, platform::FirstIpv4Address(name), addressText, info);
}

}  // namespace velt::app
