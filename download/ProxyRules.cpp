/*
 * Turns the proxy and bypass texts from the system settings into a Proxy decision without calling
 * the system. ChooseProxy takes the scheme and host from the address with TargetOf, returns Direct
 * for other schemes or an empty host, checks the host against the bypass patterns with IsBypassed,
 * and only then picks an entry of the proxy list with ProxyForScheme. List addresses are
 * normalised by HostPort, and bypass patterns are reduced to bare hosts by BypassHost and compared
 * with GlobMatches. Every comparison is made in lower case.
 */
#include "download/ProxyRules.h"

#include <cctype>
#include <optional>
#include <vector>

namespace ProxyRules {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsSeparator(char c, std::string_view separators) {
    return separators.find(c) != std::string_view::npos;
}

// Runs of separators are skipped and no empty piece is produced, so "a;;b " gives "a" and "b";
// IsBypassed relies on pieces never being empty.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && IsSeparator(text[start], separators))
            ++start;
        size_t end = start;
        while (end < text.size() && !IsSeparator(text[end], separators))
            ++end;
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// At most five digits keeps the sum within int; "0" and "65536" are rejected, and "08080" counts
// as 8080.
bool IsPort(std::string_view digits) {
    if (digits.empty() || digits.size() > 5)
        return false;
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535;
}

bool IsHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// "host[:port]" or "[v6][:port]", with an optional "http://" before and "/" after; the
// canonical "host:port" or empty when it is no such address.
std::string HostPort(std::string_view address) {
    if (StartsWithNoCase(address, "http://"))
        address.remove_prefix(7);
    if (!address.empty() && address.back() == '/')
        address.remove_suffix(1);
    std::string_view host;
    std::string_view rest;
    if (!address.empty() && address.front() == '[') {
        const size_t close = address.find(']');
        // close == 1 is "[]", a bracket pair with no address inside.
        if (close == std::string_view::npos || close == 1)
            return {};
        host = address.substr(0, close + 1);
        for (char c : host.substr(1, host.size() - 2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return {};
        }
        rest = address.substr(close + 1);
    } else {
        const size_t colon = address.find(':');
        host = address.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : address.substr(colon);
        if (host.empty())
            return {};
        for (char c : host) {
            if (!IsHostCharacter(c))
                return {};
        }
    }
    if (rest.empty())
        return std::string(host) + ":80";
    if (rest.front() != ':' || !IsPort(rest.substr(1)))
        return {};
    return std::string(host) + std::string(rest);
}

// '*' matches any run of characters; both texts are already in lower case.
bool GlobMatches(std::string_view pattern, std::string_view text) {
    // On a mismatch after a '*', the star absorbs one more text character and matching resumes
    // after it. For "*.b.com" against "a.b.com", the star first matches nothing, '.' fails against
    // 'a', then the star takes "a" and the rest matches.
    size_t p = 0;
    size_t t = 0;
    size_t star = std::string_view::npos;
    size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A bypass pattern as hosts are compared: without a scheme, a port or brackets.
std::string BypassHost(std::string_view pattern) {
    std::string lower = Lower(pattern);
    for (std::string_view scheme : {"http://", "https://"}) {
        if (lower.compare(0, scheme.size(), scheme) == 0)
            lower.erase(0, scheme.size());
    }
    if (!lower.empty() && lower.front() == '[') {
        const size_t close = lower.find(']');
        return close == std::string::npos ? lower : lower.substr(1, close - 1);
    }
    const size_t colon = lower.find(':');
    if (colon != std::string::npos && lower.find(':', colon + 1) == std::string::npos)
        lower.erase(colon);
    return lower;
}

}  // namespace

std::string Proxy::CurlAddress() const {
    switch (kind) {
        case ProxyKind::Http:
            return "http://" + hostPort;
        case ProxyKind::Socks:
            // Internet settings' "socks=" is SOCKS version 4; the proxy resolves the name.
            return "socks4a://" + hostPort;
        case ProxyKind::Direct:
            break;
    }
    return {};
}

UrlTarget TargetOf(std::string_view url) {
    // No "://", or an empty scheme, gives empty scheme and host, which ChooseProxy treats as
    // Direct.
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return {};
    UrlTarget target;
    target.scheme = Lower(url.substr(0, schemeEnd));
    std::string_view authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' ends any user part, so an '@' inside a password is not taken as the start of
    // the host.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        // A missing ']' takes the rest of the authority as the host.
        target.host =
            Lower(authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else {
        target.host = Lower(authority.substr(0, authority.find(':')));
    }
    return target;
}

Proxy ProxyForScheme(std::string_view list, std::string_view scheme) {
    const std::string wanted = Lower(scheme);
    std::optional<Proxy> general;
    std::optional<Proxy> socks;
    const std::vector<std::string_view> entries = Split(list, "; \t\r\n");
    // general keeps the first entry without '=', and socks keeps the first SOCKS address. An entry
    // for the wanted scheme returns at once, so it wins wherever it stands: "proxy:80;https=s:443"
    // for https gives Http s:443.
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string word = Lower(entries[i]);
        // An automatic script's answer puts a keyword before each address: "PROXY h:p",
        // "SOCKS h:p".
        if (word == "proxy" || word == "http")
            continue;
        if (word == "socks" || word == "socks4" || word == "socks5") {
            // A SOCKS keyword takes the next entry as its address, and that entry is skipped
            // either way, so it never counts as a general proxy.
            if (i + 1 < entries.size() && !socks) {
                if (std::string hostPort = HostPort(entries[i + 1]); !hostPort.empty())
                    socks = Proxy{ProxyKind::Socks, hostPort};
            }
            ++i;
            continue;
        }
        const size_t equals = word.find('=');
        if (equals == std::string::npos) {
            if (general)
                continue;
            // "DIRECT" fills general with a Direct proxy, so a later address in a script's answer
            // does not replace it.
            if (word == "direct") {
                general = Proxy{};
            } else if (std::string hostPort = HostPort(entries[i]); !hostPort.empty()) {
                general = Proxy{ProxyKind::Http, hostPort};
            }
            continue;
        }
        const std::string hostPort = HostPort(entries[i].substr(equals + 1));
        if (hostPort.empty())
            continue;
        // The key must be exactly the scheme: for wanted "http", "https=h:p" has equals 5 and does
        // not match.
        if (word.compare(0, equals, wanted) == 0 && equals == wanted.size())
            return Proxy{ProxyKind::Http, hostPort};
        if (word.compare(0, equals, "socks") == 0 && equals == 5 && !socks)
            socks = Proxy{ProxyKind::Socks, hostPort};
    }
    if (general)
        return *general;
    if (socks)
        return *socks;
    return Proxy{};
}

bool IsBypassed(std::string_view bypassList, std::string_view host) {
    const std::string lowerHost = Lower(host);
    if (lowerHost.empty())
        return false;
    for (std::string_view pattern : Split(bypassList, ";, \t\r\n")) {
        const std::string lowerPattern = Lower(pattern);
        // "<local>" matches only plain names, with no dot and no colon, so neither dotted names
        // nor IP addresses count.
        if (lowerPattern == "<local>") {
            if (lowerHost.find_first_of(".:") == std::string::npos)
                return true;
            continue;
        }
        if (lowerPattern.front() == '<')  // "<-loopback>" and the like: no host matches
            continue;
        if (GlobMatches(BypassHost(lowerPattern), lowerHost))
            return true;
    }
    return false;
}

Proxy ChooseProxy(std::string_view list, std::string_view bypassList, std::string_view url) {
    const UrlTarget target = TargetOf(url);
    if ((target.scheme != "http" && target.scheme != "https") || target.host.empty())
        return Proxy{};
    if (IsBypassed(bypassList, target.host))
        return Proxy{};
    return ProxyForScheme(list, target.scheme);
}

}  // namespace ProxyRules
