/*
 * Packs the service's answer into one word. If the service never answered, the result is usable
 * with no flags. Zero flags give no connectivity, and otherwise reachability decides: flags 0x40
 * without internet give 0x20040.
 */
#include "utils/NetworkVerdict.h"

namespace Utils {

uint32_t PackNetworkResult(uint32_t connectivityFlags, bool serviceAnswered, bool internetReachable) {
    if (!serviceAnswered)
        return kNetworkUsable;
    const uint32_t flags = connectivityFlags & 0xFFFFu;
    uint32_t verdict = kNetworkUsable;
    if (flags == 0)
        verdict = kNetworkNone;
    else if (!internetReachable)
        verdict = kNetworkNoInternet;
    return (verdict << 16) | flags;
}

}  // namespace Utils
