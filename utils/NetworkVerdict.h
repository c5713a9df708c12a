#pragma once
// The one 32-bit answer of the network check: the verdict in the upper half, the system's
// connectivity flags in the lower half. Packing and reading are kept apart from the COM
// query so that every combination the service can give is checked without a network.

#include <cstdint>

namespace Utils {

enum NetworkVerdict : uint32_t {
    kNetworkUsable = 0,      // internet reachable, or the service could not be asked
    kNetworkNone = 1,        // no connectivity at all
    kNetworkNoInternet = 2,  // a network, but no way to the internet
};

// serviceAnswered is false when the Network List Manager could not be created: the check
// must not block an installation on a machine without that service. Flags beyond the
// lower 16 bits are dropped so that they can never be read as a verdict.
uint32_t PackNetworkResult(uint32_t connectivityFlags, bool serviceAnswered, bool internetReachable);

inline uint32_t NetworkVerdictOf(uint32_t result) {
    return result >> 16;
}
inline uint32_t ConnectivityFlagsOf(uint32_t result) {
    return result & 0xFFFFu;
}

// How the main window reads the answer: only an upper half of 0 lets the download begin.
inline bool IsNetworkUsable(uint32_t result) {
    return NetworkVerdictOf(result) == kNetworkUsable;
}

}  // namespace Utils
