/*
 * Parses raw header lines byte by byte, with ASCII-only case folding and with space, tab, CR and
 * LF as blanks, so line ends need no separate handling. Each function looks at one line or value
 * and keeps no state.
 */
#include "download/HttpHeaders.h"

namespace HttpHeaders {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool HeaderNameIs(std::string_view line, std::string_view name) {
    // The colon must follow the name directly, so "Content-Range : x" is no match; only the line
    // is lowered, so name must already be lower case.
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (Lower(line[i]) != name[i])
            return false;
    }
    return true;
}

std::string_view HeaderValue(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    // The value starts after the first colon; any later colon stays in it.
    line.remove_prefix(colon + 1);
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

bool IsStatusLine(std::string_view line) {
    return line.substr(0, 5) == "HTTP/";
}

bool IsIdentityEncoding(std::string_view value) {
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back()))
        value.remove_suffix(1);
    constexpr std::string_view identity = "identity";
    // A value of blanks only counts as identity.
    if (value.empty())
        return true;
    if (value.size() != identity.size())
        return false;
    for (size_t i = 0; i < identity.size(); ++i) {
        if (Lower(value[i]) != identity[i])
            return false;
    }
    return true;
}

std::optional<uint64_t> ParseContentLength(std::string_view value) {
    if (value.empty())
        return std::nullopt;
    uint64_t length = 0;
    for (char digit : value) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        const uint64_t added = static_cast<uint64_t>(digit - '0');
        // Guards length * 10 + added against wrapping: with UINT64_MAX = 18446744073709551615, the
        // digits 1844674407370955161 followed by 5 pass (bound 1844674407370955161), followed by 6
        // fail (bound 1844674407370955160).
        if (length > (UINT64_MAX - added) / 10)
            return std::nullopt;
        length = length * 10 + added;
    }
    return length;
}

}  // namespace HttpHeaders
