/*
 * Checks how a network check result is packed. The low 16 bits keep the connectivity flags and the
 * high 16 bits hold a verdict, where 0 means usable, 0x0001 disconnected and 0x0002 no internet.
 * If the service did not answer, the result is 0 whatever the flags.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "utils/NetworkVerdict.h"

namespace {

// NLM_CONNECTIVITY bits as the service reports them.
constexpr uint32_t kIpv4NoTraffic = 0x0001;
constexpr uint32_t kIpv6NoTraffic = 0x0002;
constexpr uint32_t kIpv4LocalNetwork = 0x0020;
constexpr uint32_t kIpv4Internet = 0x0040;
constexpr uint32_t kIpv6Internet = 0x0400;

// Inputs for PackNetworkResult, the packed value it should return, and whether IsNetworkUsable
// should accept that value.
struct PackCase {
    const char* name;
    uint32_t flags;
    bool serviceAnswered;
    bool internet;
    uint32_t expected;
    bool usable;
};

// Example: local network only, with flags 0x21 and no internet, becomes verdict 2 above the flags,
// 0x00020021. Flags of 0 mean disconnected even when internet is claimed. Upper input bits are
// masked off before packing.
const PackCase kPackCases[] = {
    {"service missing lets the install go on", 0, false, false, 0x00000000, true},
    {"service missing ignores whatever flags", kIpv4Internet, false, false, 0x00000000, true},
    {"disconnected", 0, true, false, 0x00010000, false},
    {"disconnected even if internet claimed", 0, true, true, 0x00010000, false},
    {"local network only", kIpv4NoTraffic | kIpv4LocalNetwork, true, false, 0x00020021, false},
    {"no traffic at all on both stacks", kIpv4NoTraffic | kIpv6NoTraffic, true, false, 0x00020003, false},
    {"internet over IPv4", kIpv4LocalNetwork | kIpv4Internet, true, true, 0x00000060, true},
    {"internet over IPv6", kIpv6Internet | kIpv4NoTraffic, true, true, 0x00000401, true},
    // Bits beyond the lower half must not leak into the verdict.
    {"foreign upper bits are dropped", 0x00030000 | kIpv4Internet, true, true, 0x00000040, true},
    {"only foreign upper bits read as disconnected", 0x00020000, true, true, 0x00010000, false},
};

TEST(NetworkVerdictTest, PacksVerdictAboveTheFlags) {
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(c.name);
        const uint32_t result = Utils::PackNetworkResult(c.flags, c.serviceAnswered, c.internet);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(Utils::IsNetworkUsable(result), c.usable);
    }
}

// IsNetworkUsable looks only at the verdict, so 0x0000FFFF is usable despite every flag bit being
// set.
TEST(NetworkVerdictTest, CallerReadsOnlyTheUpperHalf) {
    EXPECT_TRUE(Utils::IsNetworkUsable(0x0000FFFF));
    EXPECT_FALSE(Utils::IsNetworkUsable(0x00010000));
    EXPECT_FALSE(Utils::IsNetworkUsable(0x00020040));
    // Any verdict other than 0 is "no network", even one the check never produces.
    EXPECT_FALSE(Utils::IsNetworkUsable(0xFFFF0000));
    // The two getters split the value into its halves: verdict 2 above, flags 0x21 below.
    EXPECT_EQ(Utils::NetworkVerdictOf(0x00020021), Utils::kNetworkNoInternet);
    EXPECT_EQ(Utils::ConnectivityFlagsOf(0x00020021), 0x21u);
}

}  // namespace
