#pragma once
// Which proxy, if any, a request goes through, decided from the texts the system's proxy
// settings hold: the proxy list ("host:port", or per scheme "http=host:port;https=...;
// socks=host:port", or an automatic script's answer such as "PROXY host:port; DIRECT") and
// the bypass list ("*.example.com;10.*;<local>"). Kept apart from the system calls so that
// every rule is tested as a table.

#include <string>
#include <string_view>

namespace ProxyRules {

enum class ProxyKind { Direct, Http, Socks };

struct Proxy {
    ProxyKind kind = ProxyKind::Direct;
    std::string hostPort;  // "host:port", "[v6]:port"; empty for Direct
    // Named in the user's own settings, not by a script or automatic detection: the only
    // proxy the settings file's credentials are meant for.
    bool namedByUser = false;
    bool operator==(const Proxy&) const = default;

    // As libcurl takes it: "http://host:port", "socks4a://host:port"; empty for Direct.
    std::string CurlAddress() const;
};

// The scheme and host of an address, both in lower case, the host without brackets, user
// or port. Empty texts when the address has no "scheme://".
struct UrlTarget {
    std::string scheme;
    std::string host;
};
UrlTarget TargetOf(std::string_view url);

// The proxy the list names for scheme ("http" or "https"): the entry for that scheme, else
// the first one without a scheme, else a "socks=" entry; Direct when none fits or the first
// fitting entry is "DIRECT". Entries are separated by ';' or blanks. An entry whose address
// is not "host[:port]" (with an optional "http://") is skipped; a missing port is 80.
Proxy ProxyForScheme(std::string_view list, std::string_view scheme);

// Whether host matches one pattern of the bypass list (';', ',' or blank separated, any
// case, '*' for any run of characters). "<local>" matches names without a dot. Loopback
// addresses get no rule of their own: what the list says holds for them too.
bool IsBypassed(std::string_view bypassList, std::string_view host);

// The proxy for url under the two lists: Direct for anything but http and https, for a host
// the bypass list names, and when the list names no proxy for the scheme.
Proxy ChooseProxy(std::string_view list, std::string_view bypassList, std::string_view url);

}  // namespace ProxyRules
