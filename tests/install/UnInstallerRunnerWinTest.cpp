// CUnInstaller with real child processes: a scripted fake uninstaller for exact output,
// and the NSIS sample package's own uninstaller removing an installed copy.
#include "install/UnInstaller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/Installer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/SampleInstall.h"
#include "tests/support/TempFolder.h"
#include "utils/ProcessHelpers.h"
#include "utils/UniqueHandle.h"
#include "utils/WorkerLifecycle.h"

namespace {

// Events are read only after Wait returns, so the list holds the whole run for the tests to
// compare.
std::vector<RecordedEvent> RunUninstaller(const std::wstring& uninstallerPath,
                                          const std::wstring& uninstallDir) {
    EventRecorder recorder;
    CUnInstaller uninstaller(recorder.Callback(), uninstallerPath, uninstallDir);
    uninstaller.Start();
    uninstaller.Wait();
    return recorder.Events();
}

// A copy of the fake child that ignores its command line and plays "<name>.script"
// beside it: the runner's fixed switches cannot carry steps.
std::wstring ScriptedUninstaller(const TempFolder& folder, const std::string& steps) {
    // The copy's name must share its stem with the ".script" file written next to it. CopyFileW
    // with FALSE overwrites an existing copy.
    const std::wstring path = folder.Join(L"Lumivane_un_asa.exe");
    EXPECT_TRUE(::CopyFileW((ExecutableFolder() + L"\\fake_child.exe").c_str(), path.c_str(), FALSE));
    WriteBytes(folder.Join(L"Lumivane_un_asa.script"), steps);
    return path;
}

// A missing copy fails before any start is tried: a single 5004 with value 1 and no 5002, unlike
// the unstartable case.
TEST(UnInstallerRunnerTest, MissingCopyFailsWithValueOne) {
    const auto events = RunUninstaller(L"C:\\no such folder\\Lumivane_un_asa.exe", L"C:\\old");
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{5004}));
    EXPECT_EQ(events[0].value, 1.0);
    EXPECT_EQ(events[0].text, L"可执行卸载文件不存在");
}

TEST(UnInstallerRunnerTest, UnstartableCopyFailsWithValueTwo) {
    TempFolder folder;
    const std::wstring notAProgram = folder.Join(L"Lumivane_un_asa.exe");
    WriteBytes(notAProgram, "this is no program");
    const auto events = RunUninstaller(notAProgram, L"C:\\old");
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{5002, 5004}));
    EXPECT_EQ(events[1].value, 2.0);
}

// The install folder of 1103 characters makes the command line too long. This is reported exactly
// like an unstartable file, with 5002 then 5004 and value 2, so the script never runs.
TEST(UnInstallerRunnerTest, CommandLineTooLongIsAStartFailure) {
    TempFolder folder;
    const auto events = RunUninstaller(ScriptedUninstaller(folder, "out:State=Success\\n\n"),
                                       L"C:\\" + std::wstring(1100, L'd'));
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{5002, 5004}));
    EXPECT_EQ(events[1].value, 2.0);
}

// After the success line the runner keeps reading: the later Progress still arrives as 5002 with
// 0.9, and the success keeps value 0.
TEST(UnInstallerRunnerTest, ReadingGoesOnAfterTheFinalLine) {
    TempFolder folder;
    const auto events = RunUninstaller(
        ScriptedUninstaller(folder, "out:State=Success\\r\\n\nsleep:200\nout:Progress=0.9\\n\n"), L"C:\\old");
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{5002, 5003, 5002}));
    EXPECT_EQ(events[1].value, 0.0);
    EXPECT_EQ(events[2].value, 0.9);
}

// The first final line decides; a second success (which would start a second download)
// or a late error is read and ignored.
TEST(UnInstallerRunnerTest, OneOutcomeWhateverFollowsTheFinalLine) {
    const struct {
        const char* script;
        std::vector<int32_t> codes;
    } cases[] = {
        {"out:State=Success\\n\nsleep:200\nout:State=Success\\n\n", {5002, 5003}},
        {"out:State=Success\\n\nsleep:200\nout:Error=late\\n\n", {5002, 5003}},
        {"out:Error=x\\nState=Success\\n\n", {5002, 5005}},
        {"out:State=Fail\\n\nsleep:200\nout:State=Success\\n\n", {5002, 5005}},
    };
    // Each case gets its own folder, so one case's copy and script cannot be run by another.
    for (const auto& c : cases) {
        TempFolder folder;
        const auto events = RunUninstaller(ScriptedUninstaller(folder, c.script), L"C:\\old");
        EXPECT_EQ(CodesOf(events), c.codes) << c.script;
    }
}

TEST(UnInstallerRunnerTest, AWorkerThatCannotStartEndsTheRunWithAFailure) {
    TempFolder folder;
    const std::wstring uninstaller = ScriptedUninstaller(folder, "out:State=Success\\n\n");
    // The worker fails to start before any child is launched, so no 5002 precedes the 5004 with
    // value 2.
    Utils::WorkerLifecycle::FailNextStartsForTesting(1);
    const auto events = RunUninstaller(uninstaller, L"C:\\old");
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{5004}));
    EXPECT_EQ(events[0].value, 2.0);
}

// Exit code 7 without a final line still counts as success, marked by value 1. The first 5002
// comes from the start and the second from the Progress line.
TEST(UnInstallerRunnerTest, EndWithoutFinalLineSucceedsWithValueOne) {
    TempFolder folder;
    const auto events =
        RunUninstaller(ScriptedUninstaller(folder, "out:Progress=0.5\\n\nexit:7\n"), L"C:\\old");
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{5002, 5002, 5003}));
    EXPECT_EQ(events[2].value, 1.0);
}

// A child that reports its failure and ends at once: what it wrote before ending is still
// read, so the failure is not lost and no success follows.
TEST(UnInstallerRunnerTest, LastWordsOfAQuickChildAreRead) {
    TempFolder folder;
    const auto events = RunUninstaller(
        ScriptedUninstaller(folder, "out:Error=lumivane.exe is running\\r\\n\nexit:1\n"), L"C:\\old");
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{5002, 5005}));
    EXPECT_EQ(events[1].text, L"lumivane.exe is running");
}

TEST(UnInstallerRunnerTest, StateFail) {
    TempFolder folder;
    const auto events = RunUninstaller(ScriptedUninstaller(folder, "out:State=Fail\\n\n"), L"C:\\old");
    ASSERT_EQ(CodesOf(events), (std::vector<int32_t>{5002, 5005}));
    EXPECT_EQ(events[1].text, L"安装包卸载失败");
}

// The sample package installs; its uninstaller, copied away and run with "_?=", removes
// the installed copy.
TEST(SamplePackageUninstallTest, RemovesAnInstalledCopy) {
    // A success with value 0 here, against 1 for a child that ends without a final line, shows the
    // sample uninstaller itself wrote the success line.
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Old Lumivane");
    ASSERT_TRUE(InstallSamplePackage(installDir));
    ASSERT_TRUE(FileExists(installDir + L"\\uninst.ep"));
    const std::wstring copy = folder.Join(L"Lumivane_un_asa.exe");
    ASSERT_TRUE(::CopyFileW((installDir + L"\\uninst.ep").c_str(), copy.c_str(), FALSE));

    const auto events = RunUninstaller(copy, installDir);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().code, 5002);
    EXPECT_EQ(events.back().code, 5003);
    EXPECT_EQ(events.back().value, 0.0);
    for (const wchar_t* file : {L"lumivane.exe", L"uninst.ep", L"set.ini", L"config.ini"}) {
        EXPECT_FALSE(FileExists(installDir + L"\\" + file)) << file;
    }
}

// With the product still running, the uninstaller refuses and says why; the running
// product is found by its exact file name only.
TEST(SamplePackageUninstallTest, RunningProductStopsTheUninstall) {
    TempFolder folder;
    const std::wstring installDir = folder.Join(L"Lumivane");
    ASSERT_TRUE(InstallSamplePackage(installDir));
    const std::wstring product = installDir + L"\\lumivane.exe";
    const StartedChild running = StartChild(product, Quoted(product) + L" -exit-after=60000");
    ASSERT_TRUE(running.Started()) << SystemErrorText(running.error);
    // Killer is declared after folder and so is destroyed first. It ends and waits for the product
    // even when an ASSERT returns early, before TempFolder removes the files.
    struct Killer {
        HANDLE process;
        ~Killer() {
            ::TerminateProcess(process, 0);
            ::WaitForSingleObject(process, INFINITE);
        }
    } killer{running.process.get()};
    ::WaitForInputIdle(running.process.get(), 10000);

    // The name match is case-sensitive: the same file name in other casing finds no process and
    // returns 0.
    EXPECT_EQ(Utils::FindProcessByName(L"lumivane.exe"), running.processId);
    EXPECT_EQ(Utils::FindProcessByName(L"Lumivane.exe"), 0u);
    EXPECT_EQ(Utils::FindProcessByName(L"LUMIVANE.EXE"), 0u);

    const std::wstring copy = folder.Join(L"Lumivane_un_asa.exe");
    ASSERT_TRUE(::CopyFileW((installDir + L"\\uninst.ep").c_str(), copy.c_str(), FALSE));
    const auto events = RunUninstaller(copy, installDir);
    // No event may be a success, and at least one 5005 must name the running product.
    bool reasonGiven = false;
    for (const auto& event : events) {
        EXPECT_NE(event.code, 5003);
        reasonGiven =
            reasonGiven || (event.code == 5005 && event.text.find(L"lumivane.exe") != std::wstring::npos);
    }
    EXPECT_TRUE(reasonGiven);
    // The refused uninstall must leave the product's file in place.
    EXPECT_TRUE(FileExists(product));
}

}  // namespace
