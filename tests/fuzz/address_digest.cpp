// The digest segment of a package's final address: the folder that names the package's
// digest, and which digest (if any) it asks for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "download/Digest.h"
#include "download/Md5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string address(reinterpret_cast<const char*>(data), size);
    const std::string segment = GetUrlMd5(address);
    // A piece of the address's path: never a separator, a query or a fragment.
    if (segment.find_first_of("/?#") != std::string::npos)
        std::abort();
    if (address.find(segment) == std::string::npos)
        std::abort();
    const DigestKind kind = DigestKindOf(segment);
    if (IsDigestText(segment) != (kind != DigestKind::None))
        std::abort();
    if (kind != DigestKind::None && DigestTextLength(kind) != segment.size())
        std::abort();
    // A digest matches itself only: not a digest that could not be computed.
    if (DigestMismatch(segment, segment) || (!segment.empty() && !DigestMismatch(segment, std::string())))
        std::abort();
    const std::string hex = HexText(data, size < 64 ? size : 64);
    if (hex.size() != 2 * (size < 64 ? size : 64) ||
        hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        std::abort();
    return 0;
}
