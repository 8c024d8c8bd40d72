/*
 * Checks the resolver against the loopback name, a literal address and inputs that have no IPv4
 * address.
 */
#include "platform/hostinfo.h"

#include <gtest/gtest.h>

namespace velt::platform {
namespace {

TEST(HostInfoTest, ResolvesTheFirstIpv4Address) {
    EXPECT_FALSE(HostName().empty());
    using Octets = std::array<uint8_t, 4>;
    EXPECT_EQ(FirstIpv4Address("localhost"), (Octets{127, 0, 0, 1}));
    EXPECT_EQ(FirstIpv4Address("10.20.30.91"), (Octets{10, 20, 30, 91}));  // octet order kept
    EXPECT_EQ(FirstIpv4Address(""), std::nullopt);
    // With the AF_INET hint, an IPv6 literal yields no result.
    EXPECT_EQ(FirstIpv4Address("::1"), std::nullopt);  // IPv6 only
}

}  // namespace
}  // namespace velt::platform
