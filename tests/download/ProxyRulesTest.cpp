// Choosing the proxy of a request from the system's proxy list and bypass list: entries per
// scheme, automatic scripts' answers, malformed entries, and bypass patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/ProxyRules.h"

// Readable failures.
namespace ProxyRules {
// It is defined in the ProxyRules namespace so googletest finds it by argument lookup when
// printing a Proxy in a failure. A direct proxy prints as "direct" because its curl address is
// empty.
void PrintTo(const Proxy& proxy, std::ostream* out) {
    *out << (proxy.kind == ProxyKind::Direct ? "direct" : proxy.CurlAddress());
}
}  // namespace ProxyRules

namespace {

using ProxyRules::Proxy;
using ProxyRules::ProxyKind;

// Shorthand for an HTTP proxy at host:port, as the expectations spell it.
Proxy Http(const std::string& hostPort) {
    return Proxy{ProxyKind::Http, hostPort};
}

// Entries split at semicolons and blanks, and a missing port becomes 80. A scheme=host entry
// matches its scheme in any case and beats an unlabelled entry in either order; otherwise the
// first unlabelled entry serves every scheme. An http= entry is preferred to a socks= one. Script
// answers use their first directive, so a leading DIRECT means no proxy. Entries with a port
// outside 1-65535, an empty host, a slash, user info or broken brackets are skipped. "ho st:80"
// yields ho:80 because the blank leaves "ho" as the first entry.
TEST(ProxyRulesTest, TheListNamesTheProxyOfEachScheme) {
    struct Case {
        std::string list;
        std::string scheme;
        Proxy proxy;
    };
    const std::vector<Case> cases = {
        {"", "http", Proxy{}},
        {"proxy.corp:3128", "http", Http("proxy.corp:3128")},
        {"proxy.corp:3128", "https", Http("proxy.corp:3128")},
        {"proxy.corp", "http", Http("proxy.corp:80")},
        {"http://proxy.corp:8080/", "http", Http("proxy.corp:8080")},
        {"http=h1:1;https=h2:2", "http", Http("h1:1")},
        {"http=h1:1;https=h2:2", "https", Http("h2:2")},
        {"HTTPS=h2:2 ; http=h1:1", "https", Http("h2:2")},
        {"http=h1:1", "https", Proxy{}},  // only http goes through it
        {"ftp=f:21;general:3128", "https", Http("general:3128")},
        {"https=h2:2;general:3128", "https", Http("h2:2")},  // the scheme's own wins
        {"a:1;b:2", "http", Http("a:1")},                    // the first of several
        {"socks=s:1080", "http", Proxy{ProxyKind::Socks, "s:1080"}},
        {"socks=s:1080;http=h:1", "http", Http("h:1")},
        {"[::1]:3128", "http", Http("[::1]:3128")},
        {"10.0.0.1:3128", "https", Http("10.0.0.1:3128")},
        // What an automatic script answers.
        {"PROXY p:8080; DIRECT", "http", Http("p:8080")},
        {"DIRECT", "https", Proxy{}},
        {"DIRECT; PROXY p:8080", "http", Proxy{}},
        {"SOCKS s:1080", "http", Proxy{ProxyKind::Socks, "s:1080"}},
        // Entries that are no address are skipped, never half used.
        {"h:0", "http", Proxy{}},
        {"h:65536", "http", Proxy{}},
        {"h:80x", "http", Proxy{}},
        {"h:", "http", Proxy{}},
        {":80", "http", Proxy{}},
        {"ho st:80", "http", Http("ho:80")},  // blanks separate entries
        {"h/x:80", "http", Proxy{}},
        {"user:pw@h:80", "http", Proxy{}},
        {"[zz]:80", "http", Proxy{}},
        {"[::1", "http", Proxy{}},
        {"http=", "http", Proxy{}},
        {"=h:1", "http", Proxy{}},
        {"http=b@d;good:1", "http", Http("good:1")},
        {";;; ;", "http", Proxy{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProxyRules::ProxyForScheme(c.list, c.scheme), c.proxy) << c.list << " for " << c.scheme;
    }
}

// SOCKS proxies get the socks4a scheme, under which the proxy resolves the host name, and a direct
// proxy has no address at all.
TEST(ProxyRulesTest, LibcurlGetsTheProxyWithItsKind) {
    EXPECT_EQ(Http("p:3128").CurlAddress(), "http://p:3128");
    EXPECT_EQ((Proxy{ProxyKind::Socks, "s:1080"}).CurlAddress(), "socks4a://s:1080");
    EXPECT_EQ(Proxy{}.CurlAddress(), "");
}

TEST(ProxyRulesTest, BypassPatternsMatchHostsInAnyCase) {
    struct Case {
        std::string list;
        std::string host;
        bool bypassed;
    };
    const std::vector<Case> cases = {
        {"", "example.com", false},
        {"example.com", "example.com", true},
        {"example.com", "EXAMPLE.com", true},
        {"example.com", "www.example.com", false},
        {"*.example.com", "www.example.com", true},
        {"*.example.com", "example.com", false},
        {"*example.com", "example.com", true},
        {"10.*", "10.1.2.3", true},
        {"10.*", "110.1.2.3", false},
        {"*", "anything", true},
        {"a.com;b.com", "b.com", true},
        {"a.com, b.com", "b.com", true},
        {"a.com b.com", "b.com", true},
        {"http://b.com", "b.com", true},
        {"b.com:8080", "b.com", true},
        {"<local>", "intranet", true},
        {"<local>", "localhost", true},
        {"<local>", "127.0.0.1", false},  // no rule of its own for loopback
        {"<local>", "::1", false},
        {"<-loopback>", "localhost", false},
        {"127.0.0.1", "127.0.0.1", true},
        {"[::1]", "::1", true},
        {"*.*.*", "a.b", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"x.com", "", false},
        {"<", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProxyRules::IsBypassed(c.list, c.host), c.bypassed) << "[" << c.list << "] " << c.host;
}

// Only http and https addresses get a proxy. The scheme and host come from TargetOf, so user info
// and the query are ignored and the bypass list is tested against the bare host. An address
// without a host goes direct.
TEST(ProxyRulesTest, TheAddressDecidesSchemeHostAndBypass) {
    struct Case {
        std::string url;
        std::string list;
        std::string bypass;
        Proxy proxy;
    };
    const std::vector<Case> cases = {
        {"http://pkg.example.com/a/b.exe", "p:1", "", Http("p:1")},
        {"HTTPS://pkg.example.com:8443/x", "http=h:1;https=s:2", "", Http("s:2")},
        {"http://user:pw@pkg.example.com/x", "p:1", "pkg.example.com", Proxy{}},
        {"http://pkg.example.com?x=http://other/", "p:1", "other", Http("p:1")},
        {"http://127.0.0.1:8080/x", "p:1", "", Http("p:1")},
        {"http://127.0.0.1:8080/x", "p:1", "127.0.0.1", Proxy{}},
        {"http://[::1]:8080/x", "p:1", "::1", Proxy{}},
        {"http://intranet/x", "p:1", "<local>", Proxy{}},
        {"file:///C:/x.exe", "p:1", "", Proxy{}},
        {"ftp://host/x", "p:1", "", Proxy{}},
        {"no address", "p:1", "", Proxy{}},
        {"http:///x", "p:1", "", Proxy{}},
        {"", "p:1", "", Proxy{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProxyRules::ChooseProxy(c.list, c.bypass, c.url), c.proxy) << c.url;
}

// Scheme and host are lowercased, and user info, port, path, query and fragment are dropped. IPv6
// brackets come off even when the closing one is missing, and an address without a scheme gives an
// empty scheme.
TEST(ProxyRulesTest, TargetsAreTakenApartWithoutUserOrPort) {
    const ProxyRules::UrlTarget target = ProxyRules::TargetOf("HTTP://u:p@Host.Example:81/path?q#f");
    EXPECT_EQ(target.scheme, "http");
    EXPECT_EQ(target.host, "host.example");
    EXPECT_EQ(ProxyRules::TargetOf("http://[FE80::1]:81/").host, "fe80::1");
    EXPECT_EQ(ProxyRules::TargetOf("http://[fe80::1").host, "fe80::1");
    EXPECT_EQ(ProxyRules::TargetOf("://x").scheme, "");
}

}  // namespace
