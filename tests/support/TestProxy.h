#pragma once
// The tinyproxy instances that scripts/package-servers starts beside the package servers,
// and the user's proxy settings in the registry, set for one test and restored after it.

#include <windows.h>

#include <string>

#include "download/SystemProxy.h"

enum class TestProxyKind { Open, Basic };

// "127.0.0.2:port" of the proxy (another loopback address than the servers': WinHTTP under
// Wine sends a proxy the request line meant for the server itself when their host names are
// equal, whatever their ports); a test failure and a port nothing listens on when the
// servers do not run.
std::wstring TestProxyAddress(TestProxyKind kind);
// The proxy's log: one "Request (file descriptor N): GET http://... HTTP/1.1" line for each
// request it was asked to pass on.
std::string TestProxyLog(TestProxyKind kind);
void ClearTestProxyLog(TestProxyKind kind);
// What the Basic proxy accepts.
SystemProxy::Credentials TestProxyCredentials();

// The current user's Internet settings name `server` as the proxy with `bypass` as its
// bypass list, and `scriptUrl`, when not empty, as the automatic configuration script, all as
// the settings dialog stores them (the values ProxyEnable, ProxyServer, ProxyOverride and
// AutoConfigURL, and the connection blob that WinHTTP reads), with automatic detection off.
// The destructor puts back what was there.
class ScopedSystemProxy {
public:
    ScopedSystemProxy(const std::wstring& server, const std::wstring& bypass,
                      const std::wstring& scriptUrl = L"");
    ~ScopedSystemProxy();
    ScopedSystemProxy(const ScopedSystemProxy&) = delete;
    ScopedSystemProxy& operator=(const ScopedSystemProxy&) = delete;

private:
    struct Saved {
        const wchar_t* key;
        const wchar_t* name;
        bool present = false;
        DWORD type = 0;
        std::string data;
    };
    static Saved Save(const wchar_t* key, const wchar_t* name);
    static void Restore(const Saved& saved);

    Saved saved_[5];
};

// Proxy credentials for the downloaders while it lives.
class ScopedProxyCredentials {
public:
    explicit ScopedProxyCredentials(const SystemProxy::Credentials& credentials) {
        SystemProxy::SetCredentials(credentials);
    }
    ~ScopedProxyCredentials() { SystemProxy::SetCredentials({}); }
    ScopedProxyCredentials(const ScopedProxyCredentials&) = delete;
    ScopedProxyCredentials& operator=(const ScopedProxyCredentials&) = delete;
};
