#pragma once
// The proxy this user's system sends web requests through, for all three downloaders: the
// per-user Internet settings (a named proxy with its bypass list), an automatic
// configuration script, or one found by automatic detection (WPAD), asked through WinHTTP.
// Users behind a company proxy cannot reach the package server any other way.

#include <optional>
#include <string>

#include "download/ProxyRules.h"

namespace SystemProxy {

// The proxy for url. An automatic script or detection decides when one is set and answers;
// otherwise the named proxy and its bypass list do. Direct when nothing is set, when the
// settings cannot be read, and for addresses other than http and https.
ProxyRules::Proxy ForUrl(const std::wstring& url);

// Basic credentials for the proxy, from the settings file. Set once at start-up, before any
// download begins; an empty user means none. The password is never written to the log.
struct Credentials {
    std::wstring user;
    std::wstring password;
};
void SetCredentials(const Credentials& credentials);
Credentials GetCredentials();
// The credentials to give `proxy`: only an HTTP proxy the user named in the settings gets
// them. A proxy that a script or automatic detection chose could be anybody's on the local
// network, and Basic sends the password readable.
std::optional<Credentials> CredentialsFor(const ProxyRules::Proxy& proxy);

}  // namespace SystemProxy
