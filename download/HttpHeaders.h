#pragma once
// Reading the header lines of an HTTP answer as libcurl hands them over, one line at a time
// with its line end. Shared by the single-stream client and the multi-part downloader.

#include <cstdint>
#include <optional>
#include <string_view>

namespace HttpHeaders {

// Whether line is the header `name` (given in lower case), whatever the case of the line.
bool HeaderNameIs(std::string_view line, std::string_view name);

// The value of a header line, without the blanks around it and the line end.
std::string_view HeaderValue(std::string_view line);

// The status line that begins each answer (there is one per redirect or interim answer).
bool IsStatusLine(std::string_view line);

// Whether a Content-Encoding value leaves the body as the server stores it. Only "identity"
// (or nothing) does: any other coding (gzip, deflate, br, a list of them) is a different
// file, which must never be taken for the package.
bool IsIdentityEncoding(std::string_view value);

// A Content-Length value: decimal digits only, at least one, that fit in 64 bits. Anything
// else (a sign, blanks, a list, an overflow) is no length, and a body without a length is
// never taken for the whole package.
std::optional<uint64_t> ParseContentLength(std::string_view value);

}  // namespace HttpHeaders
