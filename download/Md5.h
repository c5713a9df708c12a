#pragma once
// The package's digest: the one the distributor puts in the final address, and the one of
// the file we received. Both are lower-case hexadecimal digits when known (32 for MD5, 64
// for SHA-256; download/Digest.h), empty when not.

#include <string>

// The address's second-to-last path segment (the folder that holds the package), without
// any check of its form; callers accept it only when IsDigestText holds. Query and fragment
// are not part of the path, so a "/" inside them does not move the segment.
std::string GetUrlMd5(const std::string& address);

// Exactly 32 characters (MD5) or 64 (SHA-256): the only digest forms the downloaders
// compare. Any other length means the address carries no digest.
bool IsDigestText(const std::string& text);

// Whether the digest from the address and the computed one differ. Compared byte for byte:
// a digest in capitals never matches, and neither does an empty computed digest (the file
// could not be read or hashed), so an unverified package is never run.
bool DigestMismatch(const std::string& expected, const std::string& computed);

#ifdef _WIN32
// MD5 of a file read in blocks (never held in memory); empty for an empty path, a file that
// cannot be opened or read, or a failure of the system's hash provider. The narrow path is
// in the ANSI code page.
std::string GetFileMd5(const std::string& path);
std::string GetFileMd5(const std::wstring& path);
#endif
