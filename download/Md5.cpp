#include "download/Md5.h"

#include "download/Digest.h"

std::string GetUrlMd5(const std::string& address) {
    const std::string path = address.substr(0, address.find_first_of("?#"));
    const size_t lastSlash = path.rfind('/');
    if (path.empty() || lastSlash == std::string::npos || lastSlash == 0) {
        return std::string();
    }
    const size_t folderSlash = path.rfind('/', lastSlash - 1);
    if (folderSlash == std::string::npos) {
        return std::string();
    }
    return path.substr(folderSlash + 1, lastSlash - folderSlash - 1);
}

bool IsDigestText(const std::string& text) {
    return DigestKindOf(text) != DigestKind::None;
}

bool DigestMismatch(const std::string& expected, const std::string& computed) {
    // A package whose digest could not be computed is not verified, and an unverified
    // package is never run: it takes the retry path like any other mismatch.
    return computed != expected;
}
