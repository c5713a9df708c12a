/*
 * Classifies a digest segment by its length alone (32 characters Md5, 64 Sha256, any other None)
 * and turns raw digest bytes into lower-case hexadecimal text, two characters per byte.
 */
#include "download/Digest.h"

DigestKind DigestKindOf(std::string_view segment) {
    if (segment.size() == DigestTextLength(DigestKind::Md5))
        return DigestKind::Md5;
    if (segment.size() == DigestTextLength(DigestKind::Sha256))
        return DigestKind::Sha256;
    return DigestKind::None;
}

size_t DigestTextLength(DigestKind kind) {
    switch (kind) {
        case DigestKind::Md5:
            return 32;
        case DigestKind::Sha256:
            return 64;
        case DigestKind::None:
            break;
    }
    return 0;
}

std::string HexText(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High nibble first: byte 0x3F becomes "3" then "f".
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}
