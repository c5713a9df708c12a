// A download from a list of addresses, against nginx and the fault server with the three
// downloaders: each way a first address can fail hands over to the next, only the last
// address's failure ends the download, a single address is its downloader alone, and the
// download can be restarted and destroyed at any point.
#include "install/MirrorDownloader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/DownloaderFactory.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackageServer.h"
#include "tests/support/TempFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// Bounds a hang only: a stalling address spends its whole retry budget first.
constexpr DWORD kFinalLimitMs = 5 * 60 * 1000;

// The pipeline's part: a retry request is answered with Start from inside the event, and
// the test waits for each final event.
class Owner {
public:
    Owner() : final_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    EventCallback Callback() {
        EventCallback record = recorder.Callback();
        return [this, record](int32_t code, double value, const wchar_t* text) {
            record(code, value, text);
            if (code == DL_CODE_RETRY)
                downloader->Start();
            if (code == DL_CODE_SUCCESS || code == DL_CODE_FAIL)
                ::SetEvent(final_.get());
        };
    }

    bool WaitForFinal(DWORD limitMs = kFinalLimitMs) {
        return ::WaitForSingleObject(final_.get(), limitMs) == WAIT_OBJECT_0;
    }

    EventRecorder recorder;
    std::unique_ptr<CDownloader> downloader;

private:
    Utils::UniqueHandle final_;
};

int CountOf(const std::vector<int32_t>& codes, int32_t code) {
    int count = 0;
    for (int32_t c : codes)
        count += c == code ? 1 : 0;
    return count;
}

bool Logged(const LogCapture& capture, const std::wstring& text) {
    for (const std::wstring& line : capture.Lines()) {
        if (line.find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

std::wstring Join(const std::vector<std::wstring>& addresses) {
    std::wstring text;
    for (const std::wstring& address : addresses)
        text += (text.empty() ? L"" : L"|") + address;
    return text;
}

// Each address a fresh one (a query the server ignores), so that no case sees another's
// requests or the fault server's per-query counters.
std::wstring Unique(const std::wstring& address) {
    static int counter = 0;
    return address + (address.find(L'?') == std::wstring::npos ? L"?" : L"&") + L"case=" +
           std::to_wstring(++counter) + L"-" + std::to_wstring(::GetCurrentProcessId());
}

std::wstring Working() {
    return Unique(NginxUrl(L"/software/155"));
}
std::wstring ClosedPort() {
    return L"http://127.0.0.1:1/package.bin";
}
std::wstring NotFound() {
    return Unique(FaultServerUrl(L"/no-such-package.exe"));
}
// A digest that package.bin does not have.
std::wstring WrongPackage() {
    return Unique(FaultServerUrl(L"/0123456789abcdef0123456789abcdef/package.bin"));
}
// Longer than the stall rule's five seconds, so every attempt stalls; the server ends each
// request after kStallSeconds and logs it only then.
constexpr int kStallSeconds = 8;
bool stallsUsed = false;

std::wstring Stalling() {
    stallsUsed = true;
    return Unique(FaultServerUrl(L"/package.bin?stall_at=0&stall_secs=" + std::to_wstring(kStallSeconds)));
}

class MirrorDownloaderTest : public ::testing::Test {
protected:
    // The server logs a stalled request when its stall is over: the next tests, which read
    // the log, must not find ours in it.
    void TearDown() override {
        if (stallsUsed)
            ::Sleep((kStallSeconds + 2) * 1000);
        stallsUsed = false;
    }

    std::wstring Target() const { return folder_.Join(L"package.exe"); }

    // Downloads from the list with the given type; true when a final event arrived.
    bool Download(Owner& owner, long type, const std::wstring& list) {
        owner.downloader = std::make_unique<CMirrorDownloader>(type, owner.Callback(), list, Target());
        owner.downloader->Start();
        return owner.WaitForFinal();
    }

    TempFolder folder_;
};

TEST_F(MirrorDownloaderTest, EachWayAFirstAddressFailsHandsOverToTheNext) {
    const struct {
        const char* name;
        std::wstring (*address)();
        std::vector<long> types;
        const wchar_t* reason;  // in the line that says why the address was left
    } cases[] = {
        {"closed port", &ClosedPort, {1, 2, 3}, L"result"},
        {"404", &NotFound, {1, 2, 3}, L"result"},
        // WinHTTP checks no digest.
        {"wrong package", &WrongPackage, {1, 3}, L"did not match its digest"},
        // WinHTTP waits for its receive timeouts, minutes; that is its own rule.
        {"stall", &Stalling, {1, 3}, L"result"},
    };
    for (const auto& c : cases) {
        for (const long type : c.types) {
            SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type));
            LogCapture capture;
            Owner owner;
            const std::wstring bad = c.address();
            const std::wstring good = Working();
            ASSERT_TRUE(Download(owner, type, bad + L" | " + good));
            owner.downloader.reset();

            const std::vector<int32_t> outline = owner.recorder.Outline();
            ASSERT_FALSE(outline.empty());
            EXPECT_EQ(outline.back(), DL_CODE_SUCCESS);
            EXPECT_EQ(CountOf(outline, DL_CODE_FAIL), 0);
            EXPECT_EQ(CountOf(outline, DL_CODE_SUCCESS), 1);
            EXPECT_GE(CountOf(outline, DL_CODE_START), 2);
            EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
            EXPECT_TRUE(Logged(capture, L"address 1 of 2 [" + bad + L"] left: "));
            EXPECT_TRUE(Logged(capture, c.reason));
            EXPECT_TRUE(Logged(capture, L"address 2 of 2 [" + good + L"]"));
            ::DeleteFileW(Target().c_str());
        }
    }
}

// The pipeline takes the checked package from the list's downloader, whichever address
// delivered it, and runs exactly what was checked.
TEST_F(MirrorDownloaderTest, TheCheckedPackageIsHandedOnHeld) {
    for (const long type : {1L, 3L}) {
        SCOPED_TRACE("type " + std::to_string(type));
        Owner owner;
        ASSERT_TRUE(Download(owner, type, NotFound() + L"|" + Working()));
        ASSERT_EQ(owner.recorder.Outline().back(), DL_CODE_SUCCESS);
        VerifiedFile package = owner.downloader->TakeVerifiedFile();
        EXPECT_TRUE(package.IsHeld());
        EXPECT_FALSE(owner.downloader->TakeVerifiedFile().IsHeld());  // taken once
        owner.downloader.reset();
        EXPECT_FALSE(::DeleteFileW(Target().c_str()));  // still held by the taker
        package.Release();
        EXPECT_TRUE(::DeleteFileW(Target().c_str()));
    }
}

TEST_F(MirrorDownloaderTest, OnlyTheLastAddressEndsTheDownloadAndItsFailureIsTheOneReported) {
    for (const long type : {1L, 3L}) {
        SCOPED_TRACE("type " + std::to_string(type));
        {
            // Ends with a wrong package: the digest mismatch is the download's failure.
            LogCapture capture;
            Owner owner;
            const std::wstring last = WrongPackage();
            ASSERT_TRUE(Download(owner, type, Join({ClosedPort(), NotFound(), last})));
            EXPECT_TRUE(owner.WaitForFinal(2000) == false);  // nothing follows the failure
            const std::vector<int32_t> outline = owner.recorder.Outline();
            EXPECT_EQ(CountOf(outline, DL_CODE_FAIL), 1);
            EXPECT_EQ(outline.back(), DL_CODE_FAIL);
            auto* mirrors = static_cast<CMirrorDownloader*>(owner.downloader.get());
            EXPECT_TRUE(mirrors->LastAddressDigestMismatch());
            EXPECT_TRUE(Logged(capture, L"address 3 of 3 [" + last + L"] failed: "));
        }
        {
            // A wrong package first, then a 404: the run failed on the 404, not on the digest.
            Owner owner;
            ASSERT_TRUE(Download(owner, type, Join({WrongPackage(), NotFound()})));
            EXPECT_EQ(CountOf(owner.recorder.Outline(), DL_CODE_FAIL), 1);
            auto* mirrors = static_cast<CMirrorDownloader*>(owner.downloader.get());
            EXPECT_FALSE(mirrors->LastAddressDigestMismatch());
            EXPECT_EQ(mirrors->LastFailure().httpStatus, 404);
        }
    }
    {
        Owner owner;
        ASSERT_TRUE(Download(owner, 2, Join({ClosedPort(), NotFound()})));
        const std::vector<int32_t> outline = owner.recorder.Outline();
        EXPECT_EQ(CountOf(outline, DL_CODE_FAIL), 1);
        EXPECT_EQ(outline.back(), DL_CODE_FAIL);
        EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, 404.0);
    }
}

// What a downloader of the type does alone with the address, and what the list of one does.
TEST_F(MirrorDownloaderTest, ASingleAddressIsItsDownloaderAlone) {
    const struct {
        long type;
        std::wstring (*address)();
    } cases[] = {
        {1, &Working},  {1, &WrongPackage}, {1, &NotFound},     {2, &Working},
        {2, &NotFound}, {3, &Working},      {3, &WrongPackage}, {3, &NotFound},
    };
    for (const auto& c : cases) {
        const std::wstring address = c.address();
        SCOPED_TRACE(Utils::ToNarrow(address) + ", type " + std::to_string(c.type));
        Owner alone;
        alone.downloader = DownloaderFactory::Make(c.type, alone.Callback(), address, Target());
        alone.downloader->Start();
        ASSERT_TRUE(alone.WaitForFinal());
        alone.downloader.reset();
        const std::string aloneBytes = ReadBytes(Target());
        ::DeleteFileW(Target().c_str());

        Owner listed;
        ASSERT_TRUE(Download(listed, c.type, address));
        listed.downloader.reset();
        const std::vector<RecordedEvent> expected = alone.recorder.Events();
        const std::vector<RecordedEvent> got = listed.recorder.Events();
        EXPECT_EQ(listed.recorder.Outline(), alone.recorder.Outline());
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().value, expected.back().value);
        EXPECT_EQ(got.back().text, expected.back().text);
        EXPECT_TRUE(ReadBytes(Target()) == aloneBytes);
        ::DeleteFileW(Target().c_str());
    }
}

TEST_F(MirrorDownloaderTest, AStartAfterEveryAddressFailedBeginsAgainWithTheFirst) {
    LogCapture capture;
    Owner owner;
    const std::wstring first = NotFound();
    ASSERT_TRUE(Download(owner, 1, Join({first, ClosedPort()})));
    owner.downloader->Wait();
    ClearFaultServerLog();
    owner.downloader->Start();
    ASSERT_TRUE(owner.WaitForFinal());
    owner.downloader->Wait();
    EXPECT_EQ(CountOf(owner.recorder.Outline(), DL_CODE_FAIL), 2);
    EXPECT_TRUE(Logged(capture, L"again from address 1 of 2 [" + first + L"]"));
    const std::string path = "/no-such-package.exe";
    int asked = 0;
    for (const FaultLogEntry& entry : ReadFaultServerLog())
        asked += entry.path == path ? 1 : 0;
    EXPECT_GT(asked, 0);
}

// Destruction while the second address stalls, right after the handover: it ends the
// transfer and returns, and nothing is reported afterwards.
TEST_F(MirrorDownloaderTest, DestructionDuringTheNextAddressEndsEverything) {
    for (const long type : {1L, 2L, 3L}) {
        SCOPED_TRACE("type " + std::to_string(type));
        LogCapture capture;
        Owner owner;
        const std::wstring stalling = Stalling();
        owner.downloader = std::make_unique<CMirrorDownloader>(type, owner.Callback(),
                                                               Join({ClosedPort(), stalling}), Target());
        owner.downloader->Start();
        // Polls only to bound a hang; the second address stalls for a minute.
        bool handedOver = false;
        for (int i = 0; i < 2400 && !handedOver; ++i) {
            handedOver = Logged(capture, L"address 2 of 2 [" + stalling + L"]");
            if (!handedOver)
                ::Sleep(50);
        }
        ASSERT_TRUE(handedOver);
        owner.downloader.reset();
        const size_t count = owner.recorder.Events().size();
        ::Sleep(1000);
        EXPECT_EQ(owner.recorder.Events().size(), count);
        EXPECT_EQ(CountOf(owner.recorder.Codes(), DL_CODE_FAIL), 0);
    }
}

}  // namespace
