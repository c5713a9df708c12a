// The system's proxy settings as text: the proxy list, the bypass list and the address they
// are applied to, one per line of the input.
#include <cstdlib>
#include <string>
#include <string_view>

#include "download/ProxyRules.h"

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

std::string_view Line(std::string_view& text) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view list = Line(text);
    const std::string_view bypass = Line(text);
    const std::string_view url = text;

    const ProxyRules::Proxy proxy = ProxyRules::ChooseProxy(list, bypass, url);
    if (proxy.kind == ProxyRules::ProxyKind::Direct) {
        Check(proxy.hostPort.empty() && proxy.CurlAddress().empty());
    } else {
        // Whatever the settings hold, libcurl gets one address with a port, nothing more.
        const size_t colon = proxy.hostPort.rfind(':');
        Check(colon != std::string::npos && colon > 0 && colon + 1 < proxy.hostPort.size());
        const unsigned long port = std::strtoul(proxy.hostPort.c_str() + colon + 1, nullptr, 10);
        Check(port >= 1 && port <= 65535);
        Check(proxy.hostPort.find_first_of(" \t\r\n;,@/=") == std::string::npos);
    }
    const ProxyRules::UrlTarget target = ProxyRules::TargetOf(url);
    if (!target.host.empty())
        Check(ProxyRules::IsBypassed("*", target.host));
    for (std::string_view scheme : {"http", "https"})
        static_cast<void>(ProxyRules::ProxyForScheme(list, scheme));
    return 0;
}
