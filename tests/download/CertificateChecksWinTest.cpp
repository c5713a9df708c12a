// Every downloader refuses a server whose certificate does not chain to an authority it
// trusts, and the curl downloaders fetch the package over HTTPS when it does. The server
// is nginx with a certificate for 127.0.0.1 from a test authority made at its start.
//
// Under Wine the curl downloaders' TLS layer (Schannel) checks the chain only against an
// authority file, so these tests give one through the test-only seam. WinHTTP checks
// against the root stores, which hold no test authority until a test puts it there.

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/CurlDownloader.h"
#include "download/CurlSupport.h"
#include "download/MTCurlDownloader.h"
#include "download/WinHttpDownloader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackageServer.h"
#include "tests/support/TempFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// libcurl's certificate failures: the peer's chain (60), the authority file (77), and
// Schannel's handshake failure that carries a rejected chain (35).
bool IsCertificateFailure(int result) {
    return result == 60 || result == 77 || result == 35;
}

// WinHTTP's certificate failures: Windows names the reason or reports the general
// secure failure; Wine reports a refused chain as a secure-channel error.
bool IsWinHttpCertificateFailure(double value) {
    const DWORD error = static_cast<DWORD>(value);
    return error == ERROR_WINHTTP_SECURE_FAILURE || error == ERROR_WINHTTP_SECURE_INVALID_CA ||
           error == ERROR_WINHTTP_SECURE_CERT_CN_INVALID || error == ERROR_WINHTTP_SECURE_INVALID_CERT ||
           error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR;
}

// The authority file the curl downloaders trust while it lives.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const std::wstring& pemPath) {
        CurlSupport::SetTestCaFile(Utils::ToNarrow(pemPath, Utils::kCodePageUtf8));
    }
    ~TrustedAuthority() { CurlSupport::SetTestCaFile(""); }
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;
};

// The test authority in the current user's root store while it lives: what WinHTTP trusts
// comes from there. Only the test's own Wine prefix is touched, and the authority is new
// at every start of the servers. A process reads the store once, when it first checks a
// chain, so only processes started meanwhile see the change.
class UserRootAuthority {
public:
    explicit UserRootAuthority(const std::wstring& pemPath) {
        const std::string pem = ReadBytes(pemPath);
        DWORD size = 0;
        if (pem.empty() ||
            !::CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                    nullptr, &size, nullptr, nullptr))
            return;
        der_.resize(size);
        if (!::CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                    der_.data(), &size, nullptr, nullptr))
            return;
        HCERTSTORE store = OpenStore();
        // Closing the store writes it out for other processes.
        added_ = store && ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der_.data(), size,
                                                             CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        if (store)
            ::CertCloseStore(store, 0);
    }
    ~UserRootAuthority() {
        if (!added_)
            return;
        HCERTSTORE store = OpenStore();
        PCCERT_CONTEXT wanted =
            ::CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(), static_cast<DWORD>(der_.size()));
        PCCERT_CONTEXT found = store && wanted
                                   ? ::CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                                  CERT_FIND_EXISTING, wanted, nullptr)
                                   : nullptr;
        if (found)
            ::CertDeleteCertificateFromStore(found);  // frees the context too
        if (wanted)
            ::CertFreeCertificateContext(wanted);
        if (store)
            ::CertCloseStore(store, 0);
    }
    UserRootAuthority(const UserRootAuthority&) = delete;
    UserRootAuthority& operator=(const UserRootAuthority&) = delete;

    bool Added() const { return added_; }

private:
    // The registry store itself: Wine drops a deletion made through the system store's
    // collection, which would leave the authority trusted.
    static HCERTSTORE OpenStore() {
        return ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER,
                               L"Root");
    }

    std::vector<BYTE> der_;
    bool added_ = false;
};

// The pipeline's part: answers a retry request with Start and waits for the final event.
class Owner {
public:
    Owner(long type, const std::wstring& url, const std::wstring& path)
        : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        EventCallback record = recorder.Callback();
        EventCallback step = [this, record](int32_t code, double value, const wchar_t* text) {
            record(code, value, text);
            if (code == DL_CODE_RETRY)
                downloader->Start();
            if (code == DL_CODE_SUCCESS || code == DL_CODE_FAIL)
                ::SetEvent(done_.get());
        };
        if (type == 2)
            downloader = std::make_unique<WinHttpDownloader>(step, url, path);
        else if (type == 3)
            downloader = std::make_unique<CMTCurlDownloader>(step, url, path);
        else
            downloader = std::make_unique<CCurlDownloader>(step, url, path);
    }

    bool Run() {
        downloader->Start();
        const bool finished = ::WaitForSingleObject(done_.get(), 120000) == WAIT_OBJECT_0;
        downloader.reset();
        return finished;
    }

    EventRecorder recorder;
    std::unique_ptr<CDownloader> downloader;

private:
    Utils::UniqueHandle done_;
};

// libcurl's failures as the curl downloaders log them ("...: error:60:..."). Our own
// results are negative (the refused length that follows a failed probe, for one) and
// not libcurl's word on the connection.
std::vector<int> LoggedCurlFailures(const LogCapture& capture) {
    std::vector<int> results;
    for (const std::wstring& line : capture.Lines()) {
        const size_t at = line.find(L": error:");
        if (at == std::wstring::npos)
            continue;
        const int result = std::stoi(line.substr(at + 8));
        if (result > 0)
            results.push_back(result);
    }
    return results;
}

class CertificateChecksTest : public ::testing::Test {
protected:
    std::wstring Target() const { return folder_.Join(L"package.exe"); }

    // Nothing of the package may be on disk: no target, side file or part file.
    void ExpectNothingWritten() const {
        for (const wchar_t* suffix : {L"", L".part", L"_0", L"_1"})
            EXPECT_FALSE(FileExists(Target() + suffix)) << Utils::ToNarrow(suffix);
    }

    TempFolder folder_;
};

class CurlCertificateChecksTest : public CertificateChecksTest, public ::testing::WithParamInterface<long> {};

TEST_P(CurlCertificateChecksTest, AServerOfAnUnrelatedAuthorityIsRefused) {
    TrustedAuthority unrelated(UnrelatedAuthorityFile());
    LogCapture capture;
    Owner owner(GetParam(), NginxHttpsUrl(L"/software/155"), Target());
    ASSERT_TRUE(owner.Run());
    const std::vector<int32_t> codes = owner.recorder.Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), DL_CODE_FAIL);
    EXPECT_TRUE(owner.recorder.With(DL_CODE_SUCCESS).empty());
    EXPECT_TRUE(owner.recorder.With(DL_CODE_PROGRESS).empty());
    const std::vector<int> failures = LoggedCurlFailures(capture);
    ASSERT_FALSE(failures.empty()) << "no failure of libcurl was logged";
    for (int result : failures)
        EXPECT_TRUE(IsCertificateFailure(result)) << "libcurl result " << result;
    ExpectNothingWritten();
}

TEST_P(CurlCertificateChecksTest, AServerOfTheTrustedAuthorityDeliversThePackage) {
    TrustedAuthority trusted(TestAuthorityFile());
    LogCapture capture;
    Owner owner(GetParam(), NginxHttpsUrl(L"/software/155"), Target());
    ASSERT_TRUE(owner.Run());
    ASSERT_FALSE(owner.recorder.Codes().empty());
    EXPECT_EQ(owner.recorder.Codes().back(), DL_CODE_SUCCESS);
    EXPECT_TRUE(owner.recorder.With(DL_CODE_ERROR).empty()) << "the digest in the address was not checked";
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
}

INSTANTIATE_TEST_SUITE_P(CurlDownloaders, CurlCertificateChecksTest, ::testing::Values(1L, 3L));

// WinHTTP trusts what the system trusts, and no system trusts the test authority: the
// package is refused (Wine reports the refused chain as a secure-channel error). With the
// authority in the user's root store, a new process (lumivane-cli, the same downloader)
// gets the package from the same server: the refusal was the certificate's.
TEST_F(CertificateChecksTest, WinHttpRefusesACertificateOfAnAuthorityItDoesNotTrust) {
    const std::wstring url = NginxHttpsUrl(L"/software/155");
    Owner owner(2, url, Target());
    ASSERT_TRUE(owner.Run());
    const std::vector<RecordedEvent> fails = owner.recorder.With(DL_CODE_FAIL);
    EXPECT_EQ(fails.size(), 1u);
    for (const RecordedEvent& fail : fails)
        EXPECT_TRUE(IsWinHttpCertificateFailure(fail.value)) << "value " << fail.value;
    EXPECT_TRUE(owner.recorder.With(DL_CODE_SUCCESS).empty());
    EXPECT_TRUE(owner.recorder.With(DL_CODE_PROGRESS).empty());
    ExpectNothingWritten();
    ::DeleteFileW(Target().c_str());

    UserRootAuthority trusted(TestAuthorityFile());
    ASSERT_TRUE(trusted.Added());
    const std::wstring cli = ExecutableFolder() + L"\\lumivane-cli.exe";
    ChildOptions options;
    options.captureDebugOutput = false;
    const ChildResult result = RunChild(
        cli, Quoted(cli) + L" download --type 2 --url " + Quoted(url) + L" --out " + Quoted(Target()),
        options);
    ASSERT_TRUE(result.started) << SystemErrorText(result.startError);
    EXPECT_EQ(result.ExitCode(), 0);
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
}

}  // namespace
