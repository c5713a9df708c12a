#pragma once
// Which digest a package's address asks for, and the text a digest is written and compared
// as: lower-case hexadecimal, two digits a byte.

#include <cstddef>
#include <string>
#include <string_view>

enum class DigestKind {
    None,    // the address carries no digest: the package is taken unchecked, after a notice
    Md5,     // 32 digits
    Sha256,  // 64 digits
};

// Decided by the length of the address's digest segment alone. The characters are not
// looked at: a segment of the right length that is no lower-case hexadecimal can never
// equal a computed digest, so it is refused the way a wrong digest is (one retry, then
// failure) instead of letting the package through unchecked.
DigestKind DigestKindOf(std::string_view segment);

// The number of hexadecimal digits a digest of that kind is written with; 0 for None.
size_t DigestTextLength(DigestKind kind);

// The bytes as lower-case hexadecimal text.
std::string HexText(const unsigned char* bytes, size_t count);
