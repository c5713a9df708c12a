// Start, restart and destruction of the three downloaders, as the factory makes them for
// DownloadType 1, 2 and 3, against the fault server: a Start from inside an event or from
// the owner's thread while an attempt runs, a thread the system refuses, and a restart from
// the callback while the owner destroys the downloader.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/DownloaderFactory.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackageServer.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TempFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"
#include "utils/WorkerLifecycle.h"

namespace {

constexpr DWORD kEndLimitMs = 90000;  // only a hang reaches it

// How many Utils::Thread bodies have begun while the capture lives.
size_t ThreadBegins(const LogCapture& capture) {
    size_t count = 0;
    for (const std::wstring& line : capture.Lines())
        count += line.find(L"(Utils::Thread::CallBack)") != std::wstring::npos &&
                 line.ends_with(L": THREAD BEGIN\r\n");
    return count;
}

bool IsFinal(int32_t code) {
    return code == DL_CODE_SUCCESS || code == DL_CODE_FAIL;
}

// The codes without the progress events, whose number depends on timing, and without the
// notice about a missing digest, which only the curl downloaders send.
std::vector<int32_t> Outline(const EventRecorder& recorder) {
    std::vector<int32_t> codes;
    for (int32_t code : recorder.Codes()) {
        if (code != DL_CODE_PROGRESS && code != DL_CODE_ERROR)
            codes.push_back(code);
    }
    return codes;
}

// The owner: records every event with its thread, runs the test's own step inside the
// event (on the downloader's thread), and lets the test wait for a number of final events.
class Owner {
public:
    Owner() : finalEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    void Make(long type, const std::wstring& url, const std::wstring& path) {
        EventCallback record = recorder.Callback();
        downloader = DownloaderFactory::Make(
            type,
            [this, record](int32_t code, double value, const wchar_t* text) {
                record(code, value, text);
                threads.push_back(::GetCurrentThreadId());
                if (onEvent)
                    onEvent(code);
                if (IsFinal(code)) {
                    ++finals;
                    ::SetEvent(finalEvent_.get());
                }
            },
            url, path);
    }

    bool WaitForFinals(int count) {
        const ULONGLONG end = ::GetTickCount64() + kEndLimitMs;
        while (finals < count) {
            const ULONGLONG now = ::GetTickCount64();
            if (now >= end)
                return false;
            ::WaitForSingleObject(finalEvent_.get(), static_cast<DWORD>(end - now));
        }
        return true;
    }

    EventRecorder recorder;
    std::vector<DWORD> threads;  // written by one downloader thread at a time
    std::function<void(int32_t code)> onEvent;
    std::unique_ptr<CDownloader> downloader;
    std::atomic<int> finals{0};

private:
    Utils::UniqueHandle finalEvent_;
};

std::wstring EventText(long type) {
    return type == 2 ? L"WinHttp" : L"LibCurl";
}

class DownloaderLifecycleTest : public ::testing::TestWithParam<long> {
protected:
    void TearDown() override { Utils::WorkerLifecycle::FailNextStartsForTesting(0); }
    std::wstring Target() const { return folder_.Join(L"package.exe"); }
    static std::wstring Package() {
        return FaultServerUrl(Utils::ToWide("/" + FileMd5Hex(L"len1048576.bin")) + L"/len1048576.bin");
    }

    TempFolder folder_;
};

// The system refuses the worker: the owner still hears a final failure, at once and on its
// own thread, and nothing else.
TEST_P(DownloaderLifecycleTest, ARefusedWorkerEndsInAFailureOnTheCallersThread) {
    Owner owner;
    owner.Make(GetParam(), Package(), Target());
    Utils::WorkerLifecycle::FailNextStartsForTesting(1);
    owner.downloader->Start();
    const std::vector<RecordedEvent> events = owner.recorder.Events();
    ASSERT_EQ(events.size(), 1u) << "the failure is reported before Start returns";
    EXPECT_EQ(events[0].code, DL_CODE_FAIL);
    EXPECT_EQ(events[0].value, static_cast<double>(CDownloader::kNoThread));
    EXPECT_EQ(events[0].text, EventText(GetParam()));
    EXPECT_EQ(owner.threads.at(0), ::GetCurrentThreadId());
    owner.downloader.reset();
    EXPECT_EQ(owner.recorder.Events().size(), 1u);
    EXPECT_FALSE(FileExists(Target()));
}

// The owner answers the first outcome with a new Start whose worker the system refuses:
// that attempt's failure is reported too, so the owner is never left waiting.
TEST_P(DownloaderLifecycleTest, ARefusedSuccessorEndsInAFailure) {
    Owner owner;
    owner.Make(GetParam(), Package(), Target());
    owner.onEvent = [&owner](int32_t code) {
        if (code == DL_CODE_SUCCESS) {
            Utils::WorkerLifecycle::FailNextStartsForTesting(1);
            owner.downloader->Start();
        }
    };
    owner.downloader->Start();
    ASSERT_TRUE(owner.WaitForFinals(2));
    EXPECT_EQ(Outline(owner.recorder), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, DL_CODE_FAIL}));
    EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, static_cast<double>(CDownloader::kNoThread));
    owner.downloader.reset();
    EXPECT_EQ(owner.finals, 2);
}

// A Start from inside DL_CODE_START, on the attempt's own thread: the running attempt goes
// on undisturbed, and one more whole attempt follows once it has reported.
TEST_P(DownloaderLifecycleTest, AStartFromInsideTheStartEventRunsOneMoreAttemptAfterThisOne) {
    Owner owner;
    owner.Make(GetParam(), Package(), Target());
    std::atomic<int> starts{0};
    owner.onEvent = [&](int32_t code) {
        if (code == DL_CODE_START && ++starts == 1)
            owner.downloader->Start();
    };
    owner.downloader->Start();
    ASSERT_TRUE(owner.WaitForFinals(2));
    ::Sleep(300);  // nothing more may follow
    owner.downloader.reset();
    EXPECT_EQ(Outline(owner.recorder),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"len1048576.bin"));
}

// A Start from the owner's thread while an attempt runs waits for that attempt's outcome,
// then begins the next: never two attempts on the same files at once.
TEST_P(DownloaderLifecycleTest, AStartWhileAnAttemptRunsBeginsTheNextAfterItsOutcome) {
    Owner owner;
    owner.Make(
        GetParam(),
        FaultServerUrl(Utils::ToWide("/" + FileMd5Hex(L"package.bin")) + L"/package.bin?throttle=2500000"),
        Target());
    owner.downloader->Start();
    for (int i = 0; i < 1000 && owner.recorder.With(DL_CODE_START).empty(); ++i)
        ::Sleep(10);
    ::Sleep(500);
    ASSERT_EQ(owner.finals, 0) << "the first attempt is still running";
    owner.downloader->Start();
    EXPECT_EQ(owner.finals, 1) << "Start returned after the first outcome";
    ASSERT_TRUE(owner.WaitForFinals(2));
    owner.downloader.reset();
    EXPECT_EQ(Outline(owner.recorder),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
}

// Wait returns once the attempt, and the one the owner asked for from inside its outcome,
// have ended; nothing is stopped, and the downloader starts again afterwards.
TEST_P(DownloaderLifecycleTest, WaitReturnsAfterEveryAttemptAndLeavesTheDownloaderUsable) {
    Owner owner;
    owner.Make(
        GetParam(),
        FaultServerUrl(Utils::ToWide("/" + FileMd5Hex(L"package.bin")) + L"/package.bin?throttle=5000000"),
        Target());
    std::atomic<int> successes{0};
    owner.onEvent = [&](int32_t code) {
        if (code == DL_CODE_SUCCESS && ++successes == 1)
            owner.downloader->Start();
    };
    owner.downloader->Start();
    owner.downloader->Wait();
    EXPECT_EQ(owner.finals, 2) << "Wait returned before the attempts had ended";
    owner.downloader->Start();
    owner.downloader->Wait();
    EXPECT_EQ(owner.finals, 3);
    owner.downloader.reset();
    EXPECT_EQ(Outline(owner.recorder),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS, DL_CODE_START, DL_CODE_SUCCESS,
                                    DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
}

// The owner destroys the downloader while the worker, inside its final event, starts the
// next attempt. In the lined-up rounds the worker waits in the event until the destruction
// is well under way (the owner is waiting for this worker), then calls Start: no thread may
// begin any more, it would run on a half-destroyed downloader. The other rounds vary the
// moment. No crash, no hang, no event after the destruction, no thread left behind. The
// empty target path fails at once, without any transfer.
TEST_P(DownloaderLifecycleTest, ARestartFromTheCallbackRacesNoDestruction) {
    LogCapture capture;
    int before = -1;
    const ULONGLONG began = ::GetTickCount64();
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const bool linedUp = round % 6 == 0;
        std::atomic<bool> inside{false};
        std::atomic<bool> destroying{false};
        std::atomic<bool> destroyed{false};
        std::atomic<int> late{0};
        CDownloader* self = nullptr;
        std::unique_ptr<CDownloader> downloader = DownloaderFactory::Make(
            GetParam(),
            [&](int32_t code, double, const wchar_t*) {
                late += destroyed ? 1 : 0;
                if (code != DL_CODE_FAIL || inside.exchange(true))
                    return;
                while (!destroying)
                    ::SwitchToThread();
                if (linedUp) {
                    ::Sleep(100);
                } else {
                    for (int spin = round % 7; spin > 0; --spin)
                        ::SwitchToThread();
                }
                self->Start();
            },
            FaultServerUrl(L"/len1048576.bin"), L"");
        self = downloader.get();
        const size_t threadsBefore = ThreadBegins(capture);
        downloader->Start();
        for (int i = 0; i < 5000 && !inside; ++i)
            ::Sleep(1);
        ASSERT_TRUE(inside);
        destroying = true;
        downloader.reset();
        destroyed = true;
        ::Sleep(1);
        EXPECT_EQ(late, 0);
        if (linedUp) {
            EXPECT_EQ(ThreadBegins(capture) - threadsBefore, 1u) << "a thread began during the destruction";
        }
        ASSERT_LT(::GetTickCount64() - began, 120000u) << "bounded: no destruction may hang";
        // Wine starts a thread of its own along with the first ones: the count starts after.
        if (round == 0)
            before = ThreadsOfThisProcess();
    }
    // Ended threads leave the list a moment after they return.
    int now = ThreadsOfThisProcess();
    for (int i = 0; i < 50 && now > before; ++i) {
        ::Sleep(100);
        now = ThreadsOfThisProcess();
    }
    EXPECT_LE(now, before);
}

std::string TypeName(const ::testing::TestParamInfo<long>& info) {
    return info.param == 1 ? "SingleStream" : info.param == 2 ? "WinHttp" : "MultiPart";
}

INSTANTIATE_TEST_SUITE_P(Downloaders, DownloaderLifecycleTest, ::testing::Values(1L, 2L, 3L), TypeName);

}  // namespace
