// The whole chain with real servers and real children: the NSIS sample package served by
// the fault server, its uninstaller for upgrades, the fake child for failing packages.
#include "install/DownloadInstaller.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "download/Md5.h"
#include "install/Installer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackageServer.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/SampleInstall.h"
#include "tests/support/TempFolder.h"
#include "utils/Folders.h"
#include "utils/ProcessHelpers.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// Records like EventRecorder and lets the test thread wait for the event that ends a run.
class Outcome {
public:
    // observe, when given, runs on the producer's thread inside the report, before the
    // pipeline's own reaction, so it sees the system as the step is about to move on.
    EventCallback Callback(EventCallback observe = nullptr) {
        auto record = recorder_.Callback();
        return [this, record, observe](int32_t code, double value, const wchar_t* text) {
            if (observe)
                observe(code, value, text);
            record(code, value, text);
            if (code == INSTALL_SUCCESS || code == IST_CODE_FAIL || code == DL_CODE_FAIL ||
                code == UNIST_CODE_FAIL || code == UNIST_CODE_ERROR) {
                std::lock_guard<std::mutex> lock(mutex_);
                finals_++;
                changed_.notify_all();
            }
        };
    }

    // True when a final event arrived within the time limit.
    bool WaitForFinal(int count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(3), [&] { return finals_ >= count; });
    }

    const EventRecorder& Recorder() const { return recorder_; }

private:
    EventRecorder recorder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int finals_ = 0;
};

std::vector<RecordedEvent> RunPipeline(const std::wstring& url, const std::wstring& oldUninstaller,
                                       const std::wstring& installDir, long type = 1,
                                       EventCallback observe = nullptr) {
    Outcome outcome;
    CDownloadInstaller::Options options;
    options.downloadType = type;
    {
        CDownloadInstaller pipeline(outcome.Callback(std::move(observe)), options);
        pipeline.SetParams(url, oldUninstaller, installDir, false, false, true, false, L"");
        pipeline.Start();
        EXPECT_TRUE(outcome.WaitForFinal());
    }
    return outcome.Recorder().Events();
}

// Checks the download-then-install sequence from index first on.
void ExpectDownloadThenInstall(const std::vector<RecordedEvent>& events, size_t first) {
    ASSERT_LT(first, events.size());
    size_t i = first;
    ASSERT_EQ(events[i++].code, DL_CODE_START);
    while (i < events.size() && events[i].code == DL_CODE_PROGRESS)
        ++i;
    ASSERT_LT(i + 3, events.size());
    EXPECT_EQ(events[i++].code, DL_CODE_SUCCESS);
    EXPECT_EQ(events[i++].code, IST_CODE_START);
    EXPECT_EQ(events[i].code, IST_CODE_PROGRESS);
    EXPECT_EQ(events[i++].value, 0.0);
    for (; i + 1 < events.size(); ++i) {
        EXPECT_TRUE(events[i].code == IST_CODE_PROGRESS || (events[i].code >= 3000 && events[i].code <= 3009))
            << events[i].code;
    }
    EXPECT_EQ(events.back().code, INSTALL_SUCCESS);
}

// A captured line "<...>(tag)<line>: message": the tag and the message.
struct LogLineParts {
    std::wstring tag;
    std::wstring message;
};

LogLineParts SplitLogLine(const std::wstring& line) {
    const size_t open = line.find(L'(');
    const size_t close = line.find(L")<", open);
    const size_t colon = line.find(L">: ", close);
    if (open == std::wstring::npos || close == std::wstring::npos || colon == std::wstring::npos)
        return {};
    return {line.substr(open + 1, close - open - 1), line.substr(colon + 3)};
}

// Every message of the steps' log lines was written, and each with a tag inside Start;
// Start's own line carries exactly its name. Other lines (the producers') are not ours.
void ExpectStepTags(const LogCapture& capture, const std::vector<std::wstring>& stepMessages) {
    const std::wstring startTag = L"CDownloadInstaller::Start";
    const std::vector<std::wstring> lines = capture.Lines();
    bool typeLogged = false;
    for (const std::wstring& line : lines) {
        const LogLineParts parts = SplitLogLine(line);
        if (parts.message.rfind(L"DL_TYPE=", 0) == 0) {
            typeLogged = true;
            EXPECT_EQ(parts.tag, startTag);
        }
    }
    EXPECT_TRUE(typeLogged);
    for (const std::wstring& message : stepMessages) {
        SCOPED_TRACE(Utils::ToNarrow(message));
        size_t found = 0;
        for (const std::wstring& line : lines) {
            const LogLineParts parts = SplitLogLine(line);
            if (parts.message.rfind(message, 0) != 0)
                continue;
            ++found;
            EXPECT_EQ(parts.tag.rfind(startTag + L"::", 0), 0u) << Utils::ToNarrow(parts.tag);
        }
        EXPECT_GT(found, 0u);
    }
}

class PipelineFreshInstallTest : public ::testing::TestWithParam<long> {};

TEST_P(PipelineFreshInstallTest, DownloadsInstallsAndRemovesThePackage) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"New Lumivane");
    const auto events = RunPipeline(SamplePackageUrl(), L"", installDir, GetParam());
    ExpectDownloadThenInstall(events, 0);
    for (const wchar_t* file : {L"lumivane.exe", L"uninst.ep"})
        EXPECT_TRUE(FileExists(installDir + L"\\" + file)) << file;
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(installDir)));
}

INSTANTIATE_TEST_SUITE_P(PipelineByDownloadType, PipelineFreshInstallTest, ::testing::Values(1L, 3L, 2L));

// A package verified with SHA-256 installs with every downloader. Where the downloader
// checked it (types 1 and 3), nobody can write to it between the check and its start: the
// runner raises 2001 on its thread just before it starts the package, while the package is
// still held; starting it works all the same.
TEST_P(PipelineFreshInstallTest, ASha256PackageIsHeldUntilItStarts) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    const std::wstring url = ServeProgram(ExecutableFolder() + L"\\lumivane-package.exe",
                                          L"lumivane-package.exe", DigestKind::Sha256);
    int writableAtStart = -1;
    const auto events =
        RunPipeline(url, L"", installDir, GetParam(), [&](int32_t code, double, const wchar_t*) {
            if (code != IST_CODE_START)
                return;
            Utils::UniqueHandle file(::CreateFileW(CDownloadInstaller::PackagePathFor(installDir).c_str(),
                                                   GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            writableAtStart = file.get() != INVALID_HANDLE_VALUE ? 1 : 0;
            if (file.get() == INVALID_HANDLE_VALUE)
                file.release();
        });
    ExpectDownloadThenInstall(events, 0);
    EXPECT_TRUE(FileExists(installDir + L"\\lumivane.exe"));
    EXPECT_EQ(writableAtStart, GetParam() == 2 ? 1 : 0);
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(installDir)));
}

// The old copy is gone when the new package is about to run: the installer runner raises
// 2001 on its thread before it launches the package, and the check runs inside that report.
TEST(PipelineTest, UpgradeRemovesTheOldCopyFirst) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    ASSERT_TRUE(InstallSamplePackage(installDir));
    const std::wstring oldUninstaller = installDir + L"\\uninst.ep";
    const std::vector<std::wstring> oldFiles = {L"lumivane.exe", L"uninst.ep", L"set.ini", L"config.ini"};
    for (const std::wstring& file : oldFiles)
        ASSERT_TRUE(FileExists(installDir + L"\\" + file)) << "the old copy lacks " << Utils::ToNarrow(file);

    std::vector<std::wstring> presentWhenPackageStarts;
    bool packageStarted = false, packageDownloaded = false;
    auto observe = [&](int32_t code, double, const wchar_t*) {
        if (code != IST_CODE_START)
            return;
        packageStarted = true;
        packageDownloaded = FileExists(CDownloadInstaller::PackagePathFor(installDir));
        for (const std::wstring& file : oldFiles) {
            if (FileExists(installDir + L"\\" + file))
                presentWhenPackageStarts.push_back(file);
        }
    };
    LogCapture capture;
    const auto events = RunPipeline(SamplePackageUrl(), oldUninstaller, installDir, 1, observe);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].code, UNIST_CODE_PROGRESS);
    EXPECT_EQ(events[0].value, 0.0);
    size_t i = 0;
    while (i < events.size() && events[i].code == UNIST_CODE_PROGRESS)
        ++i;
    ASSERT_LT(i, events.size());
    EXPECT_EQ(events[i].code, UNIST_CODE_SUCCESS);
    ExpectDownloadThenInstall(events, i + 1);

    ASSERT_TRUE(packageStarted);
    EXPECT_TRUE(packageDownloaded);
    for (const std::wstring& file : presentWhenPackageStarts)
        ADD_FAILURE() << "the package ran while the old copy's " << Utils::ToNarrow(file)
                      << " was still there";
    for (const std::wstring& file : oldFiles)
        EXPECT_TRUE(FileExists(installDir + L"\\" + file)) << "the new copy lacks " << Utils::ToNarrow(file);
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(installDir)));
    ExpectStepTags(capture, {L"UNIST_CODE_PROGRESS\r\n", L"UNIST_CODE_SUCCESS\r\n", L"DL_CODE_START\r\n",
                             L"DOWNLOAD_SUCCESS\r\n", L"DL_CODE_SUCCESS\r\n", L"IST_CODE_START\r\n",
                             L"IST_CODE_PROGRESS ", L"INSTALL_SUCCESS\r\n"});
}

// Sets TMP and TEMP for the test's lifetime.
class TemporaryFolderVariables {
public:
    explicit TemporaryFolderVariables(const std::wstring& value) {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t old[MAX_PATH + 1] = {};
            const DWORD length = ::GetEnvironmentVariableW(name, old, MAX_PATH + 1);
            saved_.push_back(length > 0 && length <= MAX_PATH ? old : L"");
            ::SetEnvironmentVariableW(name, value.c_str());
        }
    }
    ~TemporaryFolderVariables() {
        ::SetEnvironmentVariableW(L"TMP", saved_[0].empty() ? nullptr : saved_[0].c_str());
        ::SetEnvironmentVariableW(L"TEMP", saved_[1].empty() ? nullptr : saved_[1].c_str());
    }

private:
    std::vector<std::wstring> saved_;
};

TEST(PipelineTest, UnavailableTemporaryFolderStopsBeforeTheDownload) {
    TempFolder folder;
    const std::wstring oldUninstaller = folder.Join(L"uninst.ep");
    WriteBytes(oldUninstaller, "old uninstaller");
    const std::wstring installDir = folder.Join(L"Lumivane");
    ClearFaultServerLog();
    std::vector<RecordedEvent> events;
    LogCapture capture;
    {
        TemporaryFolderVariables unavailable(folder.Join(L"no such folder") + L"\\");
        events = RunPipeline(SamplePackageUrl(), oldUninstaller, installDir);
    }
    ExpectStepTags(capture, {L"UNIST_CODE_FAIL\r\n"});
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{UNIST_CODE_FAIL}));
    EXPECT_EQ(events[0].value, 1.0);
    EXPECT_EQ(events[0].text, L"可执行卸载文件不存在");
    EXPECT_TRUE(ReadFaultServerLog().empty());
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(installDir)));
}

// The fake child, served as the package, plays the script that lies beside the
// downloaded package file.
TEST(PipelineTest, FailingPackageReportsAndIsRemoved) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    ASSERT_TRUE(::CreateDirectoryW(installDir.c_str(), nullptr));
    WriteBytes(installDir + L"\\__Package_Lumivane.script", "out:Error=disk full\\n\n");
    LogCapture capture;
    const auto events = RunPipeline(ServeProgram(ExecutableFolder() + L"\\fake_child.exe", L"fake_child.exe"),
                                    L"", installDir);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, IST_CODE_FAIL);
    EXPECT_EQ(events.back().value, 1000.0);
    EXPECT_EQ(events.back().text, L"disk full");
    EXPECT_EQ(CodesOf(events)[0], DL_CODE_START);
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(installDir)));
    ExpectStepTags(capture, {L"IST_CODE_FAIL\r\n"});
}

TEST(PipelineTest, DestroyedDuringADownloadLeavesNoThread) {
    TempFolder folder;
    const std::wstring url = SamplePackageUrl() + L"?throttle=20000";
    for (long type : {1L, 3L, 2L}) {
        const int threadsBefore = ThreadsOfThisProcess();
        EventRecorder recorder;
        {
            CDownloadInstaller::Options options;
            options.downloadType = type;
            CDownloadInstaller pipeline(recorder.Callback(), options);
            pipeline.SetParams(url, L"", folder.Join(L"Lumivane"), false, false, true, false, L"");
            pipeline.Start();
            for (int i = 0; i < 100 && recorder.With(DL_CODE_PROGRESS).empty(); ++i)
                ::Sleep(50);
            EXPECT_FALSE(recorder.With(DL_CODE_START).empty()) << type;
        }
        const size_t eventsAtEnd = recorder.Events().size();
        ::Sleep(300);
        EXPECT_EQ(recorder.Events().size(), eventsAtEnd) << type;
        EXPECT_EQ(recorder.With(DL_CODE_SUCCESS).size(), 0u) << type;
        EXPECT_LE(ThreadsOfThisProcess(), threadsBefore) << type;
    }
}

// The codes without the download's start and progress, which vary with timing.
std::vector<int32_t> OutcomeCodes(const std::vector<RecordedEvent>& events) {
    std::vector<int32_t> codes;
    for (const auto& event : events) {
        if (event.code != DL_CODE_START && event.code != DL_CODE_PROGRESS)
            codes.push_back(event.code);
    }
    return codes;
}

TEST(PipelineTest, DigestMismatchTwiceGivesUpAndNeverRunsThePackage) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    SamplePackageUrl();
    LogCapture capture;
    const auto events = RunPipeline(FaultServerUrl(L"/0123456789abcdef0123456789abcdef/lumivane-package.exe"),
                                    L"", installDir);
    EXPECT_EQ(OutcomeCodes(events),
              (std::vector<int32_t>{DL_CODE_ERROR, DL_CODE_RETRY, DL_CODE_ERROR, DL_CODE_FAIL}));
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(installDir)));
    EXPECT_FALSE(FileExists(installDir + L"\\lumivane.exe"));
    ExpectStepTags(capture, {L"DL_CODE_RETRY\r\n", L"DL_CODE_FAIL\r\n"});
}

// The first attempt cannot write the package (another program holds the file); the retry
// goes to another folder but reuses the first package path, and both paths end up removed.
TEST(PipelineTest, RetryIntoAnotherFolderUsesTheFirstPackagePath) {
    TempFolder folder;
    const std::wstring firstDir = folder.Join(L"First");
    const std::wstring secondDir = folder.Join(L"Second");
    ASSERT_TRUE(::CreateDirectoryW(firstDir.c_str(), nullptr));
    const std::wstring firstPackage = CDownloadInstaller::PackagePathFor(firstDir);
    Outcome outcome;
    {
        CDownloadInstaller pipeline(outcome.Callback());
        pipeline.SetParams(SamplePackageUrl(), L"", firstDir, false, false, true, false, L"");
        {
            Utils::UniqueHandle holder(::CreateFileW(firstPackage.c_str(), GENERIC_WRITE, 0, nullptr,
                                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE);
            pipeline.Start();
            ASSERT_TRUE(outcome.WaitForFinal(1));
        }
        // The window's retry follows a dialog, long after the failure's step has ended;
        // SetParams must not change the fields under a step that still runs.
        ::Sleep(500);
        ASSERT_EQ(outcome.Recorder().Codes().back(), DL_CODE_FAIL);
        pipeline.SetParams(SamplePackageUrl(), L"", secondDir, false, false, true, false, L"");
        pipeline.Start();
        ASSERT_TRUE(outcome.WaitForFinal(2));
    }
    const auto events = outcome.Recorder().Events();
    EXPECT_EQ(events.back().code, INSTALL_SUCCESS);
    const auto installPaths = outcome.Recorder().With(RPT_INST_PATH);
    ASSERT_FALSE(installPaths.empty());
    // The report line keeps its carriage return; the folder is what precedes it.
    EXPECT_EQ(installPaths.back().text.substr(0, secondDir.size()), secondDir);
    EXPECT_TRUE(FileExists(secondDir + L"\\lumivane.exe"));
    EXPECT_FALSE(FileExists(firstPackage));
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(secondDir)));
}

// Install-new mode: the uninstall waits for the running product, and Start returns only
// once it has ended. The test ends the product itself, so it knows what had happened by
// then; the bound after the end is loose on purpose (the wait looks every 100 ms).
TEST(PipelineTest, InstallNewWaitsForTheRunningProduct) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    ASSERT_TRUE(InstallSamplePackage(installDir));
    const std::wstring product = installDir + L"\\lumivane.exe";
    const StartedChild running = StartChild(product, Quoted(product));
    ASSERT_TRUE(running.Started()) << SystemErrorText(running.error);
    ::WaitForInputIdle(running.process.get(), 10000);
    ASSERT_NE(Utils::FindProcessByName(L"lumivane.exe"), 0u);

    using Clock = std::chrono::steady_clock;
    Outcome outcome;
    size_t eventsWhileRunning = 0;
    Clock::time_point ended;
    std::thread ender([&] {
        ::Sleep(1500);
        eventsWhileRunning = outcome.Recorder().Events().size();
        ::TerminateProcess(running.process.get(), 0);
        ::WaitForSingleObject(running.process.get(), INFINITE);
        ended = Clock::now();
    });
    CDownloadInstaller::Options options;
    options.installNew = true;
    {
        CDownloadInstaller pipeline(outcome.Callback(), options);
        pipeline.SetParams(SamplePackageUrl(), installDir + L"\\uninst.ep", installDir, false, false, true,
                           false, L"");
        pipeline.Start();
        const Clock::time_point returned = Clock::now();
        const bool endedBeforeReturn = ::WaitForSingleObject(running.process.get(), 0) == WAIT_OBJECT_0;
        ender.join();
        EXPECT_TRUE(endedBeforeReturn) << "Start went on while lumivane.exe ran";
        EXPECT_EQ(eventsWhileRunning, 0u);
        EXPECT_LT(returned - ended, std::chrono::seconds(5));
        EXPECT_TRUE(outcome.WaitForFinal());
    }
    const auto codes = outcome.Recorder().Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), UNIST_CODE_PROGRESS);
    EXPECT_EQ(codes.back(), INSTALL_SUCCESS);
}

// An old version whose uninstaller reports its success twice: the download starts once.
TEST(PipelineTest, AnUninstallerThatSucceedsTwiceStartsOneDownload) {
    TempFolder folder;
    const std::wstring temp = folder.Join(L"temp");
    ASSERT_TRUE(::CreateDirectoryW(temp.c_str(), nullptr));
    const std::wstring oldUninstaller = folder.Join(L"uninst.exe");
    ASSERT_TRUE(
        ::CopyFileW((ExecutableFolder() + L"\\fake_child.exe").c_str(), oldUninstaller.c_str(), FALSE));
    const std::wstring installDir = folder.Join(L"Lumivane");
    std::vector<RecordedEvent> events;
    {
        TemporaryFolderVariables scripted(temp + L"\\");
        // The pipeline runs a copy of the uninstaller in its temporary folder; the fake
        // child plays the script beside that copy.
        const std::wstring copyFolder = Utils::GetTempFolder();
        ASSERT_FALSE(copyFolder.empty());
        WriteBytes(copyFolder + L"Lumivane_un_asa.script",
                   "out:State=Success\\n\nsleep:300\nout:State=Success\\n\n");
        events = RunPipeline(SamplePackageUrl(), oldUninstaller, installDir);
    }
    const auto codes = CodesOf(events);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), UNIST_CODE_SUCCESS), 1);
    // The script played: its success line (0.0), not the end of a child that said nothing.
    for (const auto& event : events) {
        if (event.code == UNIST_CODE_SUCCESS) {
            EXPECT_EQ(event.value, 0.0);
        }
    }
    EXPECT_EQ(std::count(codes.begin(), codes.end(), DL_CODE_START), 1);
    EXPECT_EQ(codes.back(), INSTALL_SUCCESS);
}

// The package reports its failure and goes on running for a while, so its file cannot be
// removed yet, and the owner retries at once. The retry waits for the last run's clean-up
// instead of racing it (which used to delete or lock the new run's package), and installs.
TEST(PipelineTest, ARetryRightAfterAFailedInstallationWaitsForTheLastRunsWork) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    ASSERT_TRUE(::CreateDirectoryW(installDir.c_str(), nullptr));
    const std::wstring script = installDir + L"\\__Package_Lumivane.script";
    WriteBytes(script, "out:State=Fail\\n\nsleep:2000\n");
    const std::wstring url = ServeProgram(ExecutableFolder() + L"\\fake_child.exe", L"fake_child.exe");
    Outcome outcome;
    {
        CDownloadInstaller pipeline(outcome.Callback());
        pipeline.SetParams(url, L"", installDir, false, false, true, false, L"");
        pipeline.Start();
        ASSERT_TRUE(outcome.WaitForFinal(1));
        ASSERT_EQ(outcome.Recorder().Codes().back(), IST_CODE_FAIL);
        WriteBytes(script, "out:State=Success\\n\n");
        pipeline.SetParams(url, L"", installDir, false, false, true, false, L"");
        pipeline.Start();
        ASSERT_TRUE(outcome.WaitForFinal(2));
    }
    EXPECT_EQ(outcome.Recorder().Codes().back(), INSTALL_SUCCESS);
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(installDir)));
}

// A package that reports its failure and then runs on (a hidden prompt, a long roll-back):
// the owner that releases the pipeline does not wait for it, only for the attempts to
// remove its file. The package is left to finish on its own.
TEST(PipelineTest, APackageThatRunsOnAfterItsOutcomeDoesNotHoldTheOwner) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    ASSERT_TRUE(::CreateDirectoryW(installDir.c_str(), nullptr));
    WriteBytes(installDir + L"\\__Package_Lumivane.script", "out:State=Fail\\n\nsleep:60000\n");
    const std::wstring url = ServeProgram(ExecutableFolder() + L"\\fake_child.exe", L"fake_child.exe");
    const ULONGLONG started = ::GetTickCount64();
    const auto events = RunPipeline(url, L"", installDir);
    const ULONGLONG released = ::GetTickCount64();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, IST_CODE_FAIL);
    EXPECT_LT(released - started, 30000u);
    int running = 0;
    while (const uint32_t id = Utils::FindProcessByName(L"__Package_Lumivane.exe")) {
        Utils::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        ASSERT_NE(process, nullptr);
        ::TerminateProcess(process.get(), 0);
        ::WaitForSingleObject(process.get(), 10000);
        ASSERT_LT(++running, 5);
    }
    EXPECT_EQ(running, 1) << "the package was left running";
}

// A hundred installations that fail, each retried after a random moment, some cut off by
// the owner's destruction in the middle: no crash, no hang, and no thread or handle left.
TEST(PipelineTest, AHundredFailAndRetryCyclesLeaveNothingBehind) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    ASSERT_TRUE(::CreateDirectoryW(installDir.c_str(), nullptr));
    WriteBytes(installDir + L"\\__Package_Lumivane.script", "out:Progress=0.5\\n\nout:State=Fail\\n\n");
    const std::wstring url = ServeProgram(ExecutableFolder() + L"\\fake_child.exe", L"fake_child.exe");
    // The first use of each downloader starts the system's own pools (WinHTTP keeps a
    // thread), which are not ours to count.
    for (long type : {1L, 2L, 3L}) {
        Outcome outcome;
        CDownloadInstaller::Options options;
        options.downloadType = type;
        CDownloadInstaller pipeline(outcome.Callback(), options);
        pipeline.SetParams(url, L"", installDir, false, false, true, false, L"");
        pipeline.Start();
        ASSERT_TRUE(outcome.WaitForFinal());
    }
    const int threadsBefore = ThreadsOfThisProcess();
    DWORD handlesBefore = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handlesBefore);
    std::minstd_rand random(20261213);
    int cycles = 0;
    while (cycles < 100) {
        Outcome outcome;
        CDownloadInstaller::Options options;
        options.downloadType = 1 + static_cast<long>(random() % 3);
        CDownloadInstaller pipeline(outcome.Callback(), options);
        for (int retry = 0; retry < 10 && cycles < 100; ++retry, ++cycles) {
            pipeline.SetParams(url, L"", installDir, false, false, true, false, L"");
            pipeline.Start();
            if (random() % 10 == 0) {
                ::Sleep(random() % 50);
                ++cycles;
                break;  // destroyed in whatever state the run is in
            }
            ASSERT_TRUE(outcome.WaitForFinal(retry + 1)) << "cycle " << cycles;
            ASSERT_EQ(outcome.Recorder().Codes().back(), IST_CODE_FAIL) << "cycle " << cycles;
            ::Sleep(random() % 30);
        }
    }
    // The system may keep a few handles of its own (the network stack's); a leak per cycle
    // would show as a hundred.
    DWORD handlesAfter = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handlesAfter);
    EXPECT_LE(ThreadsOfThisProcess(), threadsBefore);
    EXPECT_LT(handlesAfter, handlesBefore + 30);
}

struct CliCase {
    const char* name;
    bool goodDigest;
    DWORD exitCode;
    const char* lastCode;
};

// lumivane-cli pipeline as a process of its own: its exit code and its last printed event.
TEST(PipelineCliTest, ExitCodeFollowsTheFinalEvent) {
    const CliCase cases[] = {
        {"installs", true, 0, "2003\t"},
        {"digest mismatch", false, 1, "1004\t"},
    };
    for (const CliCase& c : cases) {
        TempFolder folder;
        const std::wstring url =
            c.goodDigest ? SamplePackageUrl()
                         : FaultServerUrl(L"/0123456789abcdef0123456789abcdef/lumivane-package.exe");
        const std::wstring outPath = folder.Join(L"out.txt");
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        Utils::UniqueHandle out(::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(out.get(), INVALID_HANDLE_VALUE);
        const std::wstring cli = ExecutableFolder() + L"\\lumivane-cli.exe";
        std::wstring commandLine = Quoted(cli) + L" pipeline --url " + Quoted(url) + L" --dir " +
                                   Quoted(folder.Join(L"Lumivane")) + L" --no-desktop --no-quicklaunch";
        const StartedChild started = StartChild(cli, commandLine, out.get());
        ASSERT_TRUE(started.Started()) << c.name << ": " << SystemErrorText(started.error);
        ASSERT_EQ(::WaitForSingleObject(started.process.get(), 180000), WAIT_OBJECT_0) << c.name;
        DWORD exitCode = 99;
        ::GetExitCodeProcess(started.process.get(), &exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << c.name;
        out.reset();
        const std::string text = ReadBytes(outPath);
        const size_t lastLine = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        const std::string last = text.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        EXPECT_EQ(last.rfind(c.lastCode, 0), 0u) << c.name << ": " << text;
    }
}

}  // namespace
