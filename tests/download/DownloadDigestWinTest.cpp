// The digest check of every downloader that checks one (types 1 and 3), against nginx and
// the fault server: a folder of 64 hexadecimal digits asks for SHA-256 with the same
// mismatch, retry and event rules as MD5, bytes resumed from an earlier transfer or attempt
// are part of the digest, and the package that matched is held until its owner takes it.
// The WinHTTP downloader (type 2) checks no digest; it fetches a 64-digit address as any.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/DownloaderFactory.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/PackageServer.h"
#include "tests/support/TempFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// Answers a retry with Start, as the pipeline does; onFinal runs inside the final event.
class Owner {
public:
    Owner() : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    void Make(long type, const std::wstring& url, const std::wstring& path) {
        EventCallback record = recorder.Callback();
        downloader = DownloaderFactory::Make(
            type,
            [this, record](int32_t code, double value, const wchar_t* text) {
                record(code, value, text);
                if (code == DL_CODE_RETRY) {
                    if (beforeRetry)
                        beforeRetry();
                    downloader->Start();
                }
                if (code == DL_CODE_SUCCESS || code == DL_CODE_FAIL) {
                    if (onFinal)
                        onFinal(code);
                    ::SetEvent(done_.get());
                }
            },
            url, path);
    }

    // Starts, waits for DL_CODE_SUCCESS or DL_CODE_FAIL and for the worker; the downloader
    // stays for the test to ask.
    bool Run() {
        downloader->Start();
        const bool finished = ::WaitForSingleObject(done_.get(), 180000) == WAIT_OBJECT_0;
        if (finished)
            downloader->Wait();
        return finished;
    }

    EventRecorder recorder;
    std::function<void(int32_t)> onFinal;
    std::function<void()> beforeRetry;
    std::unique_ptr<CDownloader> downloader;

private:
    Utils::UniqueHandle done_;
};

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class DownloadDigestTest : public ::testing::TestWithParam<long> {
protected:
    void SetUp() override { ClearFaultServerLog(); }
    std::wstring Target() const { return folder_.Join(L"package.exe"); }
    long Type() const { return GetParam(); }
    std::wstring MismatchText() const {
        return Type() == 3 ? L"mtcurl文件md5校验失败" : L"curl文件md5校验失败";
    }

    TempFolder folder_;
};

class CheckingDownloadDigestTest : public DownloadDigestTest {};

TEST_P(DownloadDigestTest, TheSha256AddressOfNginxDeliversThePackage) {
    Owner owner;
    owner.Make(Type(), NginxUrl(L"/software/155-sha256"), Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
}

TEST_P(CheckingDownloadDigestTest, ASixtyFourDigitFolderIsCheckedWithSha256) {
    const std::string sha256 = FileSha256Hex(L"len1048576.bin");
    const std::string md5 = FileMd5Hex(L"len1048576.bin");
    ASSERT_EQ(sha256.size(), 64u);
    const std::vector<int32_t> retriedThenFailed = {DL_CODE_START, DL_CODE_ERROR, DL_CODE_RETRY,
                                                    DL_CODE_START, DL_CODE_ERROR, DL_CODE_FAIL};
    struct Case {
        const char* name;
        std::string folder;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"its SHA-256", sha256, true},
        {"another file's SHA-256", FileSha256Hex(L"package.bin"), false},
        {"its SHA-256 in capitals", Upper(sha256), false},
        {"its MD5 twice", md5 + md5, false},
        {"one digit changed", sha256.substr(0, 63) + (sha256[63] == '0' ? "1" : "0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        owner.Make(Type(), FaultServerUrl(Utils::ToWide("/" + c.folder + "/len1048576.bin")), Target());
        ASSERT_TRUE(owner.Run());
        if (c.matches) {
            EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
            EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"len1048576.bin"));
        } else {
            EXPECT_EQ(owner.recorder.Outline(), retriedThenFailed);
            for (const RecordedEvent& event : owner.recorder.With(DL_CODE_ERROR))
                EXPECT_EQ(event.text, MismatchText());
            EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, 0.0);
            EXPECT_FALSE(owner.downloader->TakeVerifiedFile().IsHeld());
        }
        owner.downloader.reset();
        ::DeleteFileW(Target().c_str());
    }
}

// Connections that break early: the bytes of the earlier transfers, and of an earlier
// attempt (type 1: the owner's new Start after a failure; type 3: its own retry), are part of
// the digest, in order, and nothing is counted twice.
TEST_P(CheckingDownloadDigestTest, ResumedBytesArePartOfTheDigest) {
    struct Case {
        const char* query;
        std::vector<int32_t> outline;
    };
    // 1,000,000 bytes a connection fit in one attempt's budget, 300,000 do not.
    const std::vector<Case> cases = {
        {"close_after=1000000", {DL_CODE_START, DL_CODE_SUCCESS}},
        {"close_after=300000",
         {DL_CODE_START, Type() == 3 ? DL_CODE_RETRY : DL_CODE_FAIL, DL_CODE_START, DL_CODE_SUCCESS}},
    };
    for (const char* algorithm : {"sha256", "md5"}) {
        const std::string digest =
            std::string(algorithm) == "md5" ? FileMd5Hex(L"package.bin") : FileSha256Hex(L"package.bin");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(algorithm) + " " + c.query);
            Owner owner;
            owner.Make(Type(), FaultServerUrl(Utils::ToWide("/" + digest + "/package.bin?" + c.query)),
                       Target());
            ASSERT_TRUE(owner.Run());
            if (owner.recorder.Outline().back() == DL_CODE_FAIL) {
                owner.downloader->Start();
                owner.downloader->Wait();
            }
            EXPECT_EQ(owner.recorder.Outline(), c.outline);
            EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
            owner.downloader.reset();
            ::DeleteFileW(Target().c_str());
        }
    }
}

// What an earlier attempt left on the disk is hashed from the disk when the next attempt
// resumes it, not taken from what was hashed while it was written: a byte changed there
// in between makes the package a mismatch, never a package that runs.
TEST_P(CheckingDownloadDigestTest, BytesChangedOnDiskBetweenAttemptsAreNotTrusted) {
    const std::wstring left = Type() == 3 ? Target() + L"_0" : Target() + L".part";
    auto changeFirstByte = [&] {
        std::string bytes = ReadBytes(left);
        ASSERT_FALSE(bytes.empty());
        bytes[0] = static_cast<char>(bytes[0] ^ 0x55);
        WriteBytes(left, bytes);
    };
    Owner owner;
    if (Type() == 3)
        owner.beforeRetry = changeFirstByte;
    owner.Make(Type(),
               FaultServerUrl(
                   Utils::ToWide("/" + FileSha256Hex(L"package.bin") + "/package.bin?close_after=300000")),
               Target());
    ASSERT_TRUE(owner.Run());
    if (Type() == 1) {
        ASSERT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_FAIL}));
        changeFirstByte();
        owner.downloader->Start();
        owner.downloader->Wait();
        // The mismatch's retry fetches the whole file again, which the budget cannot hold.
        EXPECT_EQ(owner.recorder.Outline(),
                  (std::vector<int32_t>{DL_CODE_START, DL_CODE_FAIL, DL_CODE_START, DL_CODE_ERROR,
                                        DL_CODE_RETRY, DL_CODE_START, DL_CODE_FAIL}));
    } else {
        EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_RETRY, DL_CODE_START,
                                                                  DL_CODE_ERROR, DL_CODE_FAIL}));
    }
    const std::vector<RecordedEvent> notices = owner.recorder.With(DL_CODE_ERROR);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, MismatchText());
    EXPECT_FALSE(owner.downloader->TakeVerifiedFile().IsHeld());
}

// The matched package cannot be changed from the check on: not in the success event, not
// after it while nobody has taken it, not in the taker's hands. Released, or with the
// downloader gone, it is an ordinary file again.
TEST_P(CheckingDownloadDigestTest, TheMatchedPackageIsHeldUntilItsOwnerLetsGo) {
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take ? "taken" : "left with the downloader");
        Owner owner;
        bool writableAtSuccess = true;
        owner.onFinal = [&](int32_t) { writableAtSuccess = CanOpenForWriting(Target()); };
        owner.Make(Type(), NginxUrl(L"/software/155-sha256"), Target());
        ASSERT_TRUE(owner.Run());
        ASSERT_EQ(owner.recorder.Outline().back(), DL_CODE_SUCCESS);
        EXPECT_FALSE(writableAtSuccess);
        EXPECT_FALSE(CanOpenForWriting(Target()));
        EXPECT_FALSE(::DeleteFileW(Target().c_str()));
        if (take) {
            VerifiedFile package = owner.downloader->TakeVerifiedFile();
            EXPECT_TRUE(package.IsHeld());
            EXPECT_EQ(package.Size(), static_cast<int64_t>(PackageServerFileBytes(L"package.bin").size()));
            EXPECT_FALSE(owner.downloader->TakeVerifiedFile().IsHeld());
            owner.downloader.reset();
            EXPECT_FALSE(CanOpenForWriting(Target()));
            package.Release();
        } else {
            owner.downloader.reset();
        }
        EXPECT_TRUE(CanOpenForWriting(Target()));
        EXPECT_TRUE(::DeleteFileW(Target().c_str()));
    }
}

// A package that matched and was never taken does not keep the next attempt from putting a
// new one in its place.
TEST_P(CheckingDownloadDigestTest, ANewAttemptLetsGoOfTheEarlierPackage) {
    Owner owner;
    owner.Make(Type(), NginxUrl(L"/software/155-sha256"), Target());
    ASSERT_TRUE(owner.Run());
    ASSERT_FALSE(CanOpenForWriting(Target()));
    // The same downloader started again by its owner, as the window's retry does.
    owner.downloader->Start();
    owner.downloader->Wait();
    EXPECT_EQ(owner.recorder.Outline(),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
    EXPECT_FALSE(CanOpenForWriting(Target()));
    owner.downloader.reset();
    EXPECT_TRUE(CanOpenForWriting(Target()));
}

INSTANTIATE_TEST_SUITE_P(EveryDownloader, DownloadDigestTest, ::testing::Values(1L, 2L, 3L));
INSTANTIATE_TEST_SUITE_P(CheckingDownloaders, CheckingDownloadDigestTest, ::testing::Values(1L, 3L));

}  // namespace
