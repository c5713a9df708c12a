// The system's proxy for all three downloaders, against tinyproxy on 127.0.0.1 with the
// proxy set in the user's Internet settings: the requests go through it (its log shows
// them), through the one that asks for Basic credentials when the settings file gives them
// (and the password never reaches the log), straight to the server when the proxy cannot be
// reached or the bypass list names the server, and never through it when none is set.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/CurlSupport.h"
#include "download/DownloaderFactory.h"
#include "download/SystemProxy.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackageServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestProxy.h"
#include "tests/ui/InstallTestSupport.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

using ProxyRules::Proxy;
using ProxyRules::ProxyKind;

constexpr DWORD kEndLimitMs = 180000;  // only a hang reaches it

// Asks for another attempt whenever the downloader offers one, as the pipeline does, and
// tells the final code.
class Owner {
public:
    Owner() : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    int32_t Download(long type, const std::wstring& url, const std::wstring& path) {
        EventCallback record = recorder.Callback();
        downloader_ = DownloaderFactory::Make(
            type,
            [this, record](int32_t code, double value, const wchar_t* text) {
                record(code, value, text);
                if (code == DL_CODE_RETRY)
                    downloader_->Start();
                if (code == DL_CODE_SUCCESS || code == DL_CODE_FAIL) {
                    final_ = code;
                    ::SetEvent(done_.get());
                }
            },
            url, path);
        downloader_->Start();
        const bool ended = ::WaitForSingleObject(done_.get(), kEndLimitMs) == WAIT_OBJECT_0;
        downloader_.reset();
        return ended ? final_ : -1;
    }

    EventRecorder recorder;

private:
    std::unique_ptr<CDownloader> downloader_;
    int32_t final_ = -1;
    Utils::UniqueHandle done_;
};

// Requests of `method` for url that the proxy's log shows it was asked to pass on.
size_t ProxiedRequests(const std::string& log, const std::string& method, const std::wstring& url) {
    const std::string wanted = "): " + method + " " + Utils::ToNarrow(url) + " HTTP/";
    size_t count = 0;
    for (size_t at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1))
        ++count;
    return count;
}

bool LogMentions(const LogCapture& capture, const std::wstring& text) {
    for (const std::wstring& line : capture.Lines()) {
        if (line.find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

// The file of 25,000,001 bytes, which the multi-part downloader fetches in two ranges, with
// its digest in the address.
std::wstring BigPackageUrl() {
    return FaultServerUrl(Utils::ToWide("/" + FileMd5Hex(L"big.bin")) + L"/big.bin");
}

std::wstring DownloaderName(long type) {
    return type == 2 ? L"WinHTTP" : type == 3 ? L"multi-part" : L"single-stream";
}

class SystemProxyDownloadTest : public ::testing::TestWithParam<long> {
protected:
    void SetUp() override {
        ClearTestProxyLog(TestProxyKind::Open);
        ClearTestProxyLog(TestProxyKind::Basic);
    }
    std::wstring Target() const { return folder_.Join(L"package.exe"); }

    // Downloads the big package and checks that it arrived whole.
    void DownloadWhole(Owner& owner) {
        ASSERT_EQ(owner.Download(GetParam(), BigPackageUrl(), Target()), DL_CODE_SUCCESS);
        EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"big.bin"));
    }

    // The GETs a download of the big package sends: one, or one per range.
    size_t Gets() const { return GetParam() == 3 ? 2u : 1u; }

    TempFolder folder_;
};

TEST_P(SystemProxyDownloadTest, RequestsGoThroughTheProxyOfTheUsersSettings) {
    // An explicit empty bypass list: nothing, loopback included, goes around the proxy.
    ScopedSystemProxy settings(TestProxyAddress(TestProxyKind::Open), L"");
    Owner owner;
    DownloadWhole(owner);
    const std::string log = TestProxyLog(TestProxyKind::Open);
    EXPECT_EQ(ProxiedRequests(log, "GET", BigPackageUrl()), Gets()) << log;
    EXPECT_EQ(ProxiedRequests(TestProxyLog(TestProxyKind::Basic), "GET", BigPackageUrl()), 0u);
}

// The settings name no proxy but a script, which names the proxy for the package server's
// address and leaves every other address direct.
TEST_P(SystemProxyDownloadTest, TheProxyAnAutomaticConfigurationScriptNamesIsUsed) {
    const std::wstring proxy = TestProxyAddress(TestProxyKind::Open);
    WriteBytes(PackageServerFile(L"proxy.pac"),
               "function FindProxyForURL(url, host) {\n"
               "  if (host == \"127.0.0.1\") return \"PROXY " +
                   Utils::ToNarrow(proxy) +
                   "\";\n"
                   "  return \"DIRECT\";\n"
                   "}\n");
    ScopedSystemProxy settings(L"", L"", FaultServerUrl(L"/proxy.pac"));
    Owner owner;
    DownloadWhole(owner);
    ::DeleteFileW(PackageServerFile(L"proxy.pac").c_str());
    const std::string log = TestProxyLog(TestProxyKind::Open);
    EXPECT_EQ(ProxiedRequests(log, "GET", BigPackageUrl()), Gets()) << log;
}

// Basic sends the password readable: a proxy a script or automatic detection chose could be
// anybody's on the local network, so it never gets the settings file's credentials.
TEST_P(SystemProxyDownloadTest, CredentialsGoOnlyToTheProxyTheUserNamed) {
    const std::wstring proxy = TestProxyAddress(TestProxyKind::Basic);
    WriteBytes(PackageServerFile(L"basic.pac"),
               "function FindProxyForURL(url, host) {\n"
               "  return \"PROXY " +
                   Utils::ToNarrow(proxy) + "\";\n}\n");
    ScopedSystemProxy settings(L"", L"", FaultServerUrl(L"/basic.pac"));
    ScopedProxyCredentials given(TestProxyCredentials());
    Owner owner;
    const int32_t end = owner.Download(GetParam(), BigPackageUrl(), Target());
    ::DeleteFileW(PackageServerFile(L"basic.pac").c_str());
    EXPECT_EQ(end, DL_CODE_FAIL);
    // The proxy was asked, and refused what came without credentials.
    const std::string log = TestProxyLog(TestProxyKind::Basic);
    EXPECT_GE(ProxiedRequests(log, "GET", BigPackageUrl()) + ProxiedRequests(log, "HEAD", BigPackageUrl()),
              1u)
        << log;
}

TEST_P(SystemProxyDownloadTest, WithoutAProxySetNothingGoesThroughOne) {
    Owner owner;
    DownloadWhole(owner);
    EXPECT_EQ(TestProxyLog(TestProxyKind::Open), "");
}

TEST_P(SystemProxyDownloadTest, AServerOnTheBypassListIsReachedDirectly) {
    ScopedSystemProxy settings(TestProxyAddress(TestProxyKind::Open), L"www.example.com;127.0.0.*");
    Owner owner;
    DownloadWhole(owner);
    EXPECT_EQ(TestProxyLog(TestProxyKind::Open), "");
}

TEST_P(SystemProxyDownloadTest, AProxyThatCannotBeReachedLeavesTheDirectRoute) {
    // Nothing listens on port 1.
    ScopedSystemProxy settings(L"127.0.0.1:1", L"");
    LogCapture capture;
    Owner owner;
    DownloadWhole(owner);
    EXPECT_TRUE(LogMentions(capture, L"127.0.0.1:1 unreachable")) << "the fall-back is logged";
}

TEST_P(SystemProxyDownloadTest, TheProxysBasicCredentialsComeFromTheSettingsAndAreNeverLogged) {
    ScopedSystemProxy settings(TestProxyAddress(TestProxyKind::Basic), L"");
    const SystemProxy::Credentials credentials = TestProxyCredentials();
    ASSERT_FALSE(credentials.password.empty());
    LogCapture capture;
    {
        ScopedProxyCredentials given(credentials);
        Owner owner;
        DownloadWhole(owner);
    }
    const std::string log = TestProxyLog(TestProxyKind::Basic);
    EXPECT_GE(ProxiedRequests(log, "GET", BigPackageUrl()), Gets()) << log;
    EXPECT_GT(capture.Lines().size(), 0u);
    EXPECT_FALSE(LogMentions(capture, credentials.password));
    // Nor in the encoded form a header would carry: nothing logs headers at all.
    EXPECT_FALSE(LogMentions(capture, L"Proxy-Authorization"));
}

TEST_P(SystemProxyDownloadTest, AProxyThatAsksForCredentialsNobodyGaveRefusesTheDownload) {
    ScopedSystemProxy settings(TestProxyAddress(TestProxyKind::Basic), L"");
    Owner owner;
    EXPECT_EQ(owner.Download(GetParam(), BigPackageUrl(), Target()), DL_CODE_FAIL);
    EXPECT_FALSE(FileExists(Target()) && ReadBytes(Target()) == PackageServerFileBytes(L"big.bin"));
    EXPECT_GE(ProxiedRequests(TestProxyLog(TestProxyKind::Basic), "GET", BigPackageUrl()) +
                  ProxiedRequests(TestProxyLog(TestProxyKind::Basic), "HEAD", BigPackageUrl()),
              1u);
}

INSTANTIATE_TEST_SUITE_P(EveryDownloader, SystemProxyDownloadTest, ::testing::Values(1L, 2L, 3L),
                         [](const ::testing::TestParamInfo<long>& info) {
                             return Utils::ToNarrow(DownloaderName(info.param) == L"multi-part" ? L"MultiPart"
                                                    : DownloaderName(info.param) == L"WinHTTP"
                                                        ? L"WinHttp"
                                                        : L"SingleStream");
                         });

// HTTPS goes through the proxy as a tunnel, and the server's certificate is checked at its
// end as without a proxy: a server of the trusted authority delivers the package, one of an
// unrelated authority is refused, for both curl downloaders.
class SystemProxyTlsTest : public SystemProxyDownloadTest {
protected:
    static void Trust(const std::wstring& pemPath) {
        CurlSupport::SetTestCaFile(Utils::ToNarrow(pemPath, Utils::kCodePageUtf8));
    }
    void TearDown() override { CurlSupport::SetTestCaFile(""); }

    // The tunnels the proxy was asked for to the HTTPS server of url.
    static size_t Tunnels(const std::wstring& url) {
        const std::wstring authority = url.substr(8, url.find(L'/', 8) - 8);  // after "https://"
        return ProxiedRequests(TestProxyLog(TestProxyKind::Open), "CONNECT", authority);
    }
};

TEST_P(SystemProxyTlsTest, CertificatesAreCheckedThroughTheProxy) {
    ScopedSystemProxy settings(TestProxyAddress(TestProxyKind::Open), L"");
    const std::wstring url = NginxHttpsUrl(L"/software/155");
    {
        Trust(UnrelatedAuthorityFile());
        Owner owner;
        EXPECT_EQ(owner.Download(GetParam(), url, Target()), DL_CODE_FAIL);
        EXPECT_FALSE(FileExists(Target()));
        EXPECT_GE(Tunnels(url), 1u);
    }
    ClearTestProxyLog(TestProxyKind::Open);
    {
        Trust(TestAuthorityFile());
        Owner owner;
        ASSERT_EQ(owner.Download(GetParam(), url, Target()), DL_CODE_SUCCESS);
        EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
        EXPECT_GE(Tunnels(url), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(CurlDownloaders, SystemProxyTlsTest, ::testing::Values(1L, 3L),
                         [](const ::testing::TestParamInfo<long>& info) {
                             return std::string(info.param == 3 ? "MultiPart" : "SingleStream");
                         });

TEST(SystemProxyTest, TheUsersSettingsNameTheProxyForEachAddress) {
    struct Case {
        std::wstring server;
        std::wstring bypass;
        std::wstring url;
        Proxy proxy;
    };
    const std::vector<Case> cases = {
        {L"127.0.0.1:3128", L"", L"http://pkg.example.com/x", Proxy{ProxyKind::Http, "127.0.0.1:3128", true}},
        {L"http=a.corp:1;https=b.corp:2", L"", L"https://pkg.example.com/x",
         Proxy{ProxyKind::Http, "b.corp:2", true}},
        {L"http=a.corp:1", L"", L"https://pkg.example.com/x", Proxy{}},
        {L"p.corp:8080", L"*.example.com;<local>", L"http://pkg.example.com/x", Proxy{}},
        {L"p.corp:8080", L"*.example.com;<local>", L"http://intranet/x", Proxy{}},
        {L"p.corp:8080", L"<local>", L"http://127.0.0.1/x", Proxy{ProxyKind::Http, "p.corp:8080", true}},
        {L"p.corp:8080", L"", L"file:///C:/package.exe", Proxy{}},
    };
    for (const Case& c : cases) {
        ScopedSystemProxy settings(c.server, c.bypass);
        const Proxy proxy = SystemProxy::ForUrl(c.url);
        EXPECT_TRUE(proxy == c.proxy) << Utils::ToNarrow(c.server) << " / " << Utils::ToNarrow(c.bypass)
                                      << " / " << Utils::ToNarrow(c.url) << ": " << proxy.CurlAddress();
    }
}

// The whole installer, as a distributor ships it behind a company proxy: the credentials come
// from the settings file beside it, the installation succeeds through the proxy that asks for
// them, and the log names the user but never holds the password.
TEST(SystemProxyInstallerTest, ASilentInstallationBehindAnAuthenticatingProxy) {
    ScopedInstallerValues registry;
    ScopedSystemProxy settings(TestProxyAddress(TestProxyKind::Basic), L"");
    ClearTestProxyLog(TestProxyKind::Basic);
    const SystemProxy::Credentials credentials = TestProxyCredentials();
    TempFolder folder;
    const std::wstring installer = folder.Join(L"LumivaneSetup.exe");
    ASSERT_TRUE(::CopyFileW((ExecutableFolder() + L"\\LumivaneSetup.exe").c_str(), installer.c_str(), FALSE));
    WriteBytes(folder.Join(L"QuorvexInstallerConfig.ini"),
               "[Install]\r\nIsCheckNet=false\r\nProxyUser=" + Utils::ToNarrow(credentials.user) +
                   "\r\nProxyPassword=" + Utils::ToNarrow(credentials.password) + "\r\n");
    const std::wstring dir = folder.Join(L"Lumivane");
    const std::wstring log = folder.Join(L"setup.log");
    const std::wstring url = SamplePackageUrl();
    ChildOptions options;
    options.timeoutMs = 180000;
    const ChildResult child = RunChild(
        installer,
        Quoted(installer) + L" /S " + Quoted(L"-downloadurl=" + url) + L" " + Quoted(L"-installdir=" + dir) +
            L" -desktopshortcut=false -quicklaunch=false " + Quoted(L"-log=" + log),
        options);
    const std::string written = ReadBytes(log);
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.ExitCode(), 0) << written;
    EXPECT_TRUE(FileExists(dir + L"\\lumivane.exe"));
    EXPECT_GE(ProxiedRequests(TestProxyLog(TestProxyKind::Basic), "GET", url), 1u);
    EXPECT_NE(written.find("ProxyUser=[" + Utils::ToNarrow(credentials.user) + "]"), std::string::npos)
        << written;
    EXPECT_EQ(written.find(Utils::ToNarrow(credentials.password)), std::string::npos) << written;
}

}  // namespace
