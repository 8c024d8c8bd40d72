/*
 * Checks MakeLocalInfo against fixed names and addresses, and checks that this machine's identity
 * agrees with its own address text.
 */
#include "app/local_info.h"

#include <gtest/gtest.h>

namespace velt::app {
namespace {

TEST(LocalInfoTest, IdentityFromHostNameAndFirstAddress) {
    using Address = std::optional<std::array<uint8_t, 4>>;
    // The second case checks trimming of a tab, carriage return and line feed. The third builds a
    // ten-byte string holding a NUL, so it checks the cut at the first NUL.
    struct {
        std::string rawName;
        Address address;
        const char* hostName;
        int octets[4];
        const char* text;
    } const cases[] = {
        {"ws-01", Address{{192, 168, 0, 91}}, "ws-01", {192, 168, 0, 91}, "192.168.0.91"},
        {" \tws-02\r\n", Address{{10, 0, 0, 7}}, "ws-02", {10, 0, 0, 7}, "10.0.0.7"},
        {std::string("ws-03\0junk", 10), Address{{0, 0, 0, 0}}, "ws-03", {0, 0, 0, 0}, "0.0.0.0"},
        {"ws-04", Address{{255, 1, 20, 100}}, "ws-04", {255, 1, 20, 100}, "255.1.20.100"},
        // Unresolved: no address text, so no admission rule can match.
        {"lonely", std::nullopt, "lonely", {0, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        std::string text = "stale";
        // The stale text and fields show that every output is reset, the unresolved case included.
        TLocalInfo info{"stale", 1, 2, 3, 4};
        MakeLocalInfo(c.rawName, c.address, text, info);
        EXPECT_EQ(info.HostName, c.hostName);
        EXPECT_EQ(info.Octet1, c.octets[0]);
        EXPECT_EQ(info.Octet2, c.octets[1]);
        EXPECT_EQ(info.Octet3, c.octets[2]);
        EXPECT_EQ(info.Octet4, c.octets[3]);
        EXPECT_EQ(text, c.text) << c.hostName;
    }
}

TEST(LocalInfoTest, ThisMachinesIdentityIsConsistent) {
    std::string text;
    TLocalInfo info;
    GetLocalInfo(text, info);
    EXPECT_FALSE(info.HostName.empty());
    // An unresolved machine has empty address text, so the comparison is made only when there is
    // one.
    if (!text.empty()) {
        EXPECT_EQ(text, AddressText(info));
    }
}

}  // namespace
}  // namespace velt::app
