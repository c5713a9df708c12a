/*
 * Connects tests to the proxies that the package-server script starts, by reading the port, log
 * and credentials files it writes beside the servers. It also sets the current user's proxy
 * settings under HKEY_CURRENT_USER for the life of a ScopedSystemProxy. The constructor saves five
 * registry values before overwriting any of them. The destructor writes each saved value back, or
 * deletes it when it was absent, so the registry ends as the test found it.
 */
#include "tests/support/TestProxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/PackageServer.h"
#include "utils/TextConversion.h"

namespace {

constexpr const wchar_t* kSettingsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const wchar_t* kConnectionsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
// Nothing listens there.
constexpr const wchar_t* kNoProxy = L"127.0.0.1:1";

const wchar_t* Stem(TestProxyKind kind) {
    // The Basic proxy's files start with proxy-auth, and the open proxy's files start with proxy.
    return kind == TestProxyKind::Basic ? L"proxy-auth" : L"proxy";
}

std::string ReadText(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    // A missing file gives empty text, which callers treat as the servers not running or as having
    // no credentials.
    text << in.rdbuf();
    return text.str();
}

void AppendDword(std::string& blob, DWORD value) {
    // Appends the value's bytes in memory order, which is little-endian on Windows.
    blob.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// The connection settings as the settings dialog writes them: a version mark, a change
// counter, the flags (1 direct, 2 named proxy, 4 script, 8 detection) and the counted
// proxy, bypass and script texts.
std::string ConnectionBlob(const std::string& server, const std::string& bypass,
                           const std::string& scriptUrl) {
    std::string blob;
    AppendDword(blob, 0x46);
    AppendDword(blob, 1);
    // The direct flag is always set and the detection flag never is, so automatic detection stays
    // off. The 2 and 4 flags are added only when a server or a script is given, so a server and no
    // script gives 3.
    AppendDword(blob, 0x1 | (server.empty() ? 0 : 0x2) | (scriptUrl.empty() ? 0 : 0x4));
    // Each text is preceded by its byte length and has no terminating null.
    AppendDword(blob, static_cast<DWORD>(server.size()));
    blob += server;
    AppendDword(blob, static_cast<DWORD>(bypass.size()));
    blob += bypass;
    AppendDword(blob, static_cast<DWORD>(scriptUrl.size()));
    blob += scriptUrl;
    blob.append(32, '\0');
    return blob;
}

bool SetValue(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data, size) == ERROR_SUCCESS;
}

bool SetText(const wchar_t* name, const std::wstring& text) {
    // The size counts the terminating null, as REG_SZ data includes it.
    return SetValue(kSettingsKey, name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

std::wstring TestProxyAddress(TestProxyKind kind) {
    const std::string text = ReadText(PackageServersFile(std::wstring(Stem(kind)) + L".port"));
    const unsigned long port = std::strtoul(text.c_str(), nullptr, 10);
    if (port == 0 || port > 65535) {
        ADD_FAILURE()
            << "The test proxies are not running: start them with scripts/package-servers start DIR";
        return kNoProxy;
    }
    return L"127.0.0.2:" + std::to_wstring(port);
}

std::string TestProxyLog(TestProxyKind kind) {
    return ReadText(PackageServersFile(std::wstring(Stem(kind)) + L".log"));
}

void ClearTestProxyLog(TestProxyKind kind) {
    // The temporary stream truncates the file when it is constructed and closes it at the end of
    // the statement.
    std::ofstream(PackageServersFile(std::wstring(Stem(kind)) + L".log").c_str(), std::ios::trunc);
}

SystemProxy::Credentials TestProxyCredentials() {
    std::string text = ReadText(PackageServersFile(L"proxy-auth.credentials"));
    // Trailing line ends are dropped so the password does not end with them. Splitting at the
    // first colon lets the password itself contain colons.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        ADD_FAILURE() << "No proxy-auth.credentials beside the package servers";
        return {};
    }
    return {Utils::ToWide(text.substr(0, colon)), Utils::ToWide(text.substr(colon + 1))};
}

// The member initializer saves all five values before the body writes any of them.
ScopedSystemProxy::ScopedSystemProxy(const std::wstring& server, const std::wstring& bypass,
                                     const std::wstring& scriptUrl)
    : saved_{Save(kSettingsKey, L"ProxyEnable"), Save(kSettingsKey, L"ProxyServer"),
             Save(kSettingsKey, L"ProxyOverride"), Save(kSettingsKey, L"AutoConfigURL"),
             Save(kConnectionsKey, L"DefaultConnectionSettings")} {
    // An empty server turns ProxyEnable off.
    const DWORD enable = server.empty() ? 0 : 1;
    const std::string blob =
        ConnectionBlob(Utils::ToNarrow(server), Utils::ToNarrow(bypass), Utils::ToNarrow(scriptUrl));
    // The && chain stops at the first failed write, leaving the later values untouched; the
    // destructor still restores all five.
    bool set = SetValue(kSettingsKey, L"ProxyEnable", REG_DWORD, &enable, sizeof(enable)) &&
               SetText(L"ProxyServer", server) && SetText(L"ProxyOverride", bypass) &&
               SetValue(kConnectionsKey, L"DefaultConnectionSettings", REG_BINARY, blob.data(),
                        static_cast<DWORD>(blob.size()));
    // Without a script, any existing AutoConfigURL value is removed instead of being set to empty
    // text; the result of the removal is not checked.
    if (scriptUrl.empty()) {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"AutoConfigURL");
    } else {
        set = set && SetText(L"AutoConfigURL", scriptUrl);
    }
    EXPECT_TRUE(set) << "the proxy settings could not be written";
}

ScopedSystemProxy::~ScopedSystemProxy() {
    // Restores the values in the order they were saved, ignoring failures.
    for (const Saved& saved : saved_)
        Restore(saved);
}

ScopedSystemProxy::Saved ScopedSystemProxy::Save(const wchar_t* key, const wchar_t* name) {
    Saved saved{key, name, false, 0, {}};
    DWORD size = 0;
    // The first call passes no buffer and only asks for the size. A value that does not exist
    // leaves present false, so Restore deletes it.
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &saved.type, nullptr, &size) !=
        ERROR_SUCCESS)
        return saved;
    saved.data.resize(size);
    // RRF_NOEXPAND keeps REG_EXPAND_SZ text unexpanded so that it is written back as it was; the
    // size is then trimmed to what was actually read.
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &saved.type,
                       saved.data.data(), &size) == ERROR_SUCCESS) {
        saved.data.resize(size);
        saved.present = true;
    }
    return saved;
}

void ScopedSystemProxy::Restore(const Saved& saved) {
    if (saved.present) {
        SetValue(saved.key, saved.name, saved.type, saved.data.data(), static_cast<DWORD>(saved.data.size()));
    } else {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, saved.key, saved.name);
    }
}
