/*
 * Finds the proxy for an address from the current user's WinHTTP proxy settings, and keeps the
 * proxy credentials that every download shares. Lookup reads the settings and asks AskAutomatic
 * when detection or a script is set. It falls back to the named proxy and bypass list through
 * ProxyRules::ChooseProxy. Only that fallback marks the result namedByUser, which CredentialsFor
 * requires.
 */
#include "download/SystemProxy.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <mutex>
#include <optional>

#include "download/WinHttpHandle.h"
#include "utils/Log.h"
#include "utils/TextConversion.h"

namespace SystemProxy {

namespace {

constexpr int kScriptTimeoutMs = 10000;

// SetCredentials and GetCredentials both lock it, and readers get a copy rather than a reference
// into the shared value.
std::mutex credentialsMutex;
Credentials credentials;  // under credentialsMutex

// WinHTTP allocates the strings it returns in its proxy structures with GlobalAlloc, so they are
// freed with GlobalFree.
struct GlobalFreer {
    void operator()(wchar_t* text) const { ::GlobalFree(text); }
};
using GlobalText = std::unique_ptr<wchar_t, GlobalFreer>;

std::string Narrow(const wchar_t* text) {
    return text ? Utils::ToNarrow(text, Utils::kCodePageUtf8) : std::string();
}

// What a script or detection answers for url; nothing when neither gives an answer, so the
// named proxy of the settings still counts.
std::optional<ProxyRules::Proxy> AskAutomatic(const std::wstring& url, bool detect,
                                              const wchar_t* scriptUrl) {
    // The session uses no proxy, so fetching the script and the detection lookup go direct.
    UniqueWinHttp session(::WinHttpOpen(L"WinHttpClient", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        return std::nullopt;
    // A script server that never answers must not hold the download (and a closing window
    // waiting for it) for good.
    ::WinHttpSetTimeouts(session.get(), kScriptTimeoutMs, kScriptTimeoutMs, kScriptTimeoutMs,
                         kScriptTimeoutMs);
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    if (detect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (scriptUrl) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = scriptUrl;
    }
    // Lets WinHTTP send the user's logon credentials if the script server asks for them.
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    if (!::WinHttpGetProxyForUrl(session.get(), url.c_str(), &options, &info)) {
        UTILS_LOG_LINE(L"automatic proxy: no answer (%lu)", static_cast<unsigned long>(::GetLastError()));
        return std::nullopt;
    }
    GlobalText proxy(info.lpszProxy);
    GlobalText bypass(info.lpszProxyBypass);
    // An answer that names no proxy, such as direct access, is still an answer: Direct is
    // returned, and the settings' named proxy is not used.
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !proxy)
        return ProxyRules::Proxy{};
    return ProxyRules::ChooseProxy(Narrow(proxy.get()), Narrow(bypass.get()),
                                   Utils::ToNarrow(url, Utils::kCodePageUtf8));
}

ProxyRules::Proxy Lookup(const std::wstring& url) {
    const std::string address = Utils::ToNarrow(url, Utils::kCodePageUtf8);
    const ProxyRules::UrlTarget target = ProxyRules::TargetOf(address);
    if (target.scheme != "http" && target.scheme != "https")
        return {};
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) {
        UTILS_LOG_LINE(L"proxy settings unreadable (%lu)", static_cast<unsigned long>(::GetLastError()));
        return {};
    }
    GlobalText scriptUrl(config.lpszAutoConfigUrl);
    GlobalText proxy(config.lpszProxy);
    GlobalText bypass(config.lpszProxyBypass);
    // A nullopt answer, from a failed session or lookup, falls through to the named proxy below.
    if (config.fAutoDetect || scriptUrl) {
        if (std::optional<ProxyRules::Proxy> answer = AskAutomatic(url, config.fAutoDetect, scriptUrl.get()))
            return *answer;
    }
    if (!proxy)
        return {};
    ProxyRules::Proxy chosen = ProxyRules::ChooseProxy(Narrow(proxy.get()), Narrow(bypass.get()), address);
    // Only this path marks the proxy as the user's own; a Direct choice is never marked.
    chosen.namedByUser = chosen.kind != ProxyRules::ProxyKind::Direct;
    return chosen;
}

}  // namespace

ProxyRules::Proxy ForUrl(const std::wstring& url) {
    const ProxyRules::Proxy proxy = Lookup(url);
    // The log shows the address as curl would take it, which carries no credentials.
    const std::string shown = proxy.kind == ProxyRules::ProxyKind::Direct ? "direct" : proxy.CurlAddress();
    UTILS_LOG_LINE(L"proxy: %s", Utils::ToWide(shown, Utils::kCodePageUtf8).c_str());
    return proxy;
}

std::optional<Credentials> CredentialsFor(const ProxyRules::Proxy& proxy) {
    if (proxy.kind != ProxyRules::ProxyKind::Http || !proxy.namedByUser)
        return std::nullopt;
    Credentials given = GetCredentials();
    if (given.user.empty())
        return std::nullopt;
    return given;
}

void SetCredentials(const Credentials& given) {
    std::lock_guard<std::mutex> lock(credentialsMutex);
    credentials = given;
}

Credentials GetCredentials() {
    std::lock_guard<std::mutex> lock(credentialsMutex);
    return credentials;
}

}  // namespace SystemProxy
