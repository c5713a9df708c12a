// LumivaneSetup.exe as an administrator's script runs it: "/S" or "-silent=true", no window,
// and an exit code that names the outcome, with one log line naming its cause. Real
// processes against the package servers, the NSIS sample package and its uninstaller, and
// the fake child as a failing package or uninstaller.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/SilentInstallation.h"
#include "install/DownloadInstaller.h"
#include "install/FailureCause.h"
#include "install/Installer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/PackageServer.h"
#include "tests/support/SampleInstall.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/InstallTestSupport.h"
#include "utils/Folders.h"
#include "utils/ProcessHelpers.h"
#include "utils/Registry.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// The outcome of one silent run: the installer's exit code, whether the harness stopped the child
// at its time limit, and the log file's bytes as UTF-8.
struct SilentRun {
    int exitCode = 0;
    bool timedOut = false;
    std::string log;  // the log file, UTF-8
};

// Runs a copy of the installer (no settings file beside it) with arguments and a log file
// in folder.
SilentRun RunSilent(const TempFolder& folder, const std::wstring& arguments, bool withLog = true) {
    // The copy is placed in the caller's folder, and CopyFileW with FALSE overwrites a copy
    // already there, so one folder can serve more than one run.
    const std::wstring installer = folder.Join(L"LumivaneSetup.exe");
    ::CopyFileW((ExecutableFolder() + L"\\LumivaneSetup.exe").c_str(), installer.c_str(), FALSE);
    const std::wstring log = folder.Join(L"setup.log");
    // The installer path is quoted so that a path with spaces stays one argument. The arguments
    // are appended as given, so callers quote their own values. A -log naming setup.log is added
    // last, and only when withLog is true. TheLogFile passes false so that its own unwritable -log
    // is the only one.
    std::wstring commandLine = Quoted(installer) + L" " + arguments;
    if (withLog)
        commandLine += L" " + Quoted(L"-log=" + log);
    ChildOptions options;
    // The limit is 180000 ms, three minutes, for the whole child. The stall cases hold the server
    // for 60 seconds, so the installer must give up well before this for timedOut to stay false.
    options.timeoutMs = 180000;
    const ChildResult child = RunChild(installer, commandLine, options);
    SilentRun run;
    run.exitCode = child.ExitCode();
    run.timedOut = child.timedOut;
    // The log is read after RunChild returns, so it holds everything the child wrote before it
    // ended.
    run.log = ReadBytes(log);
    return run;
}

// Records an earlier installation in dir as the finish page would.
void RecordEarlierInstallation(const std::wstring& dir, const std::wstring& uninstaller) {
    // The installer's key in HKEY_CURRENT_USER gets two values, the install path and the
    // uninstaller path. These are what the update tests rely on to make dir an earlier
    // installation. A failed key creation stops the test.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Utils::kRegistryKeyPath, 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminating null. A 10-character path gives (10 + 1) * 2 = 22
    // bytes, so the stored REG_SZ ends with its terminator.
    for (const auto& [name, value] :
         {std::pair{Utils::kInstallPathValue, dir}, std::pair{Utils::kUnInstallEpValue, uninstaller}}) {
        ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
}

// The file as it is now, while another process still writes it.
std::string ReadWhileWritten(const std::wstring& path) {
    // The file is opened with FILE_SHARE_READ | FILE_SHARE_WRITE so the open succeeds while the
    // installer still has the log open for writing. Without FILE_SHARE_WRITE the open would fail
    // with a sharing violation.
    Utils::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A log that does not exist yet (OPEN_EXISTING fails) reads as an empty string. The polling
    // loop in TheLogFile then simply tries again.
    if (!file || file.get() == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    // The file is read in 4096-byte blocks until ReadFile fails or reports zero bytes at end of
    // file. A 10000-byte log takes reads of 4096, 4096 and 1808 bytes, then one of 0.
    while (::ReadFile(file.get(), block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    return bytes;
}

// The fixture's only member, a ScopedInstallerValues, is built before and destroyed after each
// test body. It spans the registry writes made by RecordEarlierInstallation and by the installer,
// and its Text reads the recorded values back.
class SilentInstallTest : public ::testing::Test {
protected:
    ScopedInstallerValues registry_;
};

TEST_F(SilentInstallTest, InstallsWithoutAWindowAndWritesTheRecords) {
    TempFolder folder;
    // The folder name mixes Latin and Chinese characters, so the run checks that a non-ASCII
    // -installdir reaches the installation intact.
    const std::wstring dir = folder.Join(L"Lumivane 图片");
    const SilentRun run = RunSilent(folder, L"/S " + Quoted(L"-downloadurl=" + SamplePackageUrl()) + L" " +
                                                Quoted(L"-installdir=" + dir) + L" -desktopshortcut=false");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(FileExists(dir + L"\\lumivane.exe"));
    EXPECT_TRUE(FileExists(dir + L"\\set.ini"));
    // After a successful run, the package downloaded to the path PackagePathFor gives for dir must
    // be gone.
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(dir)));
    // Only the first dir.size() characters of the recorded path are compared. value_or turns a
    // missing value into an empty string, so the check fails instead of throwing.
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kInstallPathValue).value_or(L"").substr(0, dir.size()), dir);
    EXPECT_NE(run.log.find("silent installation: installed; exit code 0"), std::string::npos) << run.log;
    // The -desktopshortcut=false argument must appear in the logged settings as
    // desktopShortcut=[0].
    EXPECT_NE(run.log.find("desktopShortcut=[0]"), std::string::npos);
    // No window was made.
    EXPECT_EQ(run.log.find("MainWnd"), std::string::npos);
}

TEST_F(SilentInstallTest, UpdatesAnEarlierInstallationThroughItsUninstaller) {
    TempFolder folder;
    const std::wstring dir = folder.Join(L"Lumivane");
    // The sample package is installed first, so dir holds a real earlier version with its
    // uninstaller, uninst.ep.
    ASSERT_TRUE(InstallSamplePackage(dir));
    RecordEarlierInstallation(dir, dir + L"\\uninst.ep");
    // This uses the -silent=true form of silent mode. No -installdir is given, so the earlier
    // installation recorded above is the only place named for the update.
    const SilentRun run = RunSilent(folder, L"-silent=true " + Quoted(L"-downloadurl=" + SamplePackageUrl()));
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // The log must show the uninstaller's success code and then the install's success code.
    EXPECT_NE(run.log.find("UNIST_CODE_SUCCESS"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("INSTALL_SUCCESS"), std::string::npos);
    EXPECT_TRUE(FileExists(dir + L"\\lumivane.exe"));
}

// One failure per cause, each with its exit code and its cause in the log.
TEST_F(SilentInstallTest, EachFailureEndsWithItsOwnExitCode) {
    // fake_child.exe is served as the package in the failing-package case. There, the script
    // written into the install folder makes it report a disk error.
    const std::wstring fakeChild = ExecutableFolder() + L"\\fake_child.exe";
    // Each case gives its setup name, the cause whose exit code is expected, and text the log must
    // contain. Two cases share DigestMismatch.
    const struct {
        const char* name;
        FailureCause cause;
        const char* logged;
    } cases[] = {
        {"a file where the folder should be", FailureCause::FolderUnusable, "folder unusable"},
        {"digest mismatch", FailureCause::DigestMismatch, "digest mismatch"},
        {"SHA-256 mismatch", FailureCause::DigestMismatch, "digest mismatch"},
        {"404", FailureCause::HttpError, "HTTP error"},
        {"unreachable port", FailureCause::ServerUnreachable, "server unreachable"},
        {"failing package", FailureCause::PackageFailed, "package failed"},
        {"stall", FailureCause::Stalled, "download stalled"},
    };
    // Each case gets a fresh temporary folder, so no file from an earlier case is seen by the
    // next.
    for (const auto& c : cases) {
        TempFolder folder;
        std::wstring dir = folder.Join(L"Lumivane");
        std::wstring url = SamplePackageUrl();
        const std::string name = c.name;
        // A plain file named blocker sits where a parent folder would be, so blocker\Lumivane
        // cannot be created.
        if (name == "a file where the folder should be") {
            WriteBytes(folder.Join(L"blocker"), "a file");
            dir = folder.Join(L"blocker\\Lumivane");
        } else if (name == "digest mismatch") {
            // The address carries a 32-character digest in its path, and the case expects the
            // served package not to match it.
            url = FaultServerUrl(L"/0123456789abcdef0123456789abcdef/lumivane-package.exe");
        } else if (name == "SHA-256 mismatch") {
            // This digest is 64 characters long, the length of a hex SHA-256 digest.
            url = FaultServerUrl(L"/" + std::wstring(64, L'e') + L"/lumivane-package.exe");
        } else if (name == "404") {
            url = FaultServerUrl(L"/no-such-package.exe");
        } else if (name == "unreachable port") {
            // Port 1 on loopback has nothing expected to listen on it, so the connection is
            // refused.
            url = L"http://127.0.0.1:1/lumivane-package.exe";
        } else if (name == "failing package") {
            // The install folder is made beforehand so the script can be written into it, beside
            // where the package runs.
            ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
            WriteBytes(dir + L"\\__Package_Lumivane.script", "out:Error=disk full\\n\n");
            url = ServeProgram(fakeChild, L"fake_child.exe");
        } else if (name == "stall") {
            // With stall_at=0 and stall_secs=60, the fault server stops before the first byte for
            // 60 seconds. The case expects the installer to report a stall within that time.
            url = FaultServerUrl(L"/package.bin?stall_at=0&stall_secs=60");
        }
        const SilentRun run =
            RunSilent(folder, L"/S " + Quoted(L"-downloadurl=" + url) + L" " + Quoted(L"-installdir=" + dir));
        EXPECT_FALSE(run.timedOut) << c.name;
        EXPECT_EQ(run.exitCode, ExitCodeOf(c.cause)) << c.name << "\n" << run.log;
        EXPECT_NE(run.log.find(c.logged), std::string::npos) << c.name << "\n" << run.log;
        // No failure may leave the product executable in the install folder.
        EXPECT_FALSE(FileExists(dir + L"\\lumivane.exe")) << c.name;
    }
}

// Mirrors: every failing address is left for the next, with a line that says why; only the
// last one's failure decides the exit code.
TEST_F(SilentInstallTest, AListOfAddressesInstallsFromTheFirstThatWorks) {
    // These three addresses serve as failing mirrors: a wrong digest, a missing file and a closed
    // port.
    const std::wstring wrongDigest =
        FaultServerUrl(L"/0123456789abcdef0123456789abcdef/lumivane-package.exe");
    const std::wstring notFound = FaultServerUrl(L"/no-such-package.exe");
    const std::wstring closedPort = L"http://127.0.0.1:1/lumivane-package.exe";
    // The same list is run once for each of the three download types.
    for (const long type : {1L, 2L, 3L}) {
        SCOPED_TRACE("type " + std::to_string(type));
        // WinHTTP checks no digest: a wrong package would be its success.
        std::vector<std::wstring> failing = {closedPort, notFound};
        // Type 2 gets two failing addresses; types 1 and 3 get three.
        if (type != 2)
            failing.push_back(wrongDigest);
        // Addresses are joined with " | ". For type 1 the list reads closedPort | notFound |
        // wrongDigest | sample, and count is "4".
        std::wstring list;
        for (const std::wstring& address : failing)
            list += address + L" | ";
        list += SamplePackageUrl();
        const std::string count = std::to_string(failing.size() + 1);

        TempFolder folder;
        const std::wstring dir = folder.Join(L"Lumivane");
        const SilentRun run =
            RunSilent(folder, L"/S -downloadtype=" + std::to_wstring(type) + L" " +
                                  Quoted(L"-downloadurl=" + list) + L" " + Quoted(L"-installdir=" + dir));
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.log;
        EXPECT_TRUE(FileExists(dir + L"\\lumivane.exe"));
        for (size_t i = 0; i < failing.size(); ++i) {
            const std::string left = "address " + std::to_string(i + 1) + " of " + count + " [" +
                                     Utils::ToNarrow(failing[i]) + "] left: ";
            EXPECT_NE(run.log.find(left), std::string::npos) << left << "\n" << run.log;
        }
        if (type != 2) {
            EXPECT_NE(run.log.find("[" + Utils::ToNarrow(wrongDigest) +
                                   "] left: its package did not match its digest"),
                      std::string::npos);
        }
        // The working sample, last in the list, must be logged as "address 4 of 4 [...]" for types
        // 1 and 3 and "address 3 of 3 [...]" for type 2.
        EXPECT_NE(run.log.find("address " + count + " of " + count + " [" +
                               Utils::ToNarrow(SamplePackageUrl()) + "]"),
                  std::string::npos);
        // The addresses left on the way were no failure of the download.
        EXPECT_EQ(run.log.find("DL_CODE_FAIL"), std::string::npos);
    }
}

TEST_F(SilentInstallTest, TheLastAddressDecidesTheExitCode) {
    const std::wstring wrongDigest =
        FaultServerUrl(L"/0123456789abcdef0123456789abcdef/lumivane-package.exe");
    const std::wstring notFound = FaultServerUrl(L"/no-such-package.exe");
    // These lists use "|" without spaces, unlike the test above. Each holds two failing addresses,
    // and the expected cause is the second one's: swapping the order swaps HttpError and
    // DigestMismatch.
    const struct {
        std::wstring list;
        FailureCause cause;
    } cases[] = {
        {wrongDigest + L"|" + notFound, FailureCause::HttpError},
        {notFound + L"|" + wrongDigest, FailureCause::DigestMismatch},
        {wrongDigest + L"|http://127.0.0.1:1/lumivane-package.exe", FailureCause::ServerUnreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToNarrow(c.list));
        TempFolder folder;
        const std::wstring dir = folder.Join(L"Lumivane");
        const SilentRun run = RunSilent(
            folder, L"/S " + Quoted(L"-downloadurl=" + c.list) + L" " + Quoted(L"-installdir=" + dir));
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, ExitCodeOf(c.cause)) << run.log;
        // One final failure: the run's end is logged once.
        const size_t end = run.log.find("silent installation: ");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(run.log.find("silent installation: ", end + 1), std::string::npos);
        EXPECT_NE(run.log.find("event=1004"), std::string::npos);
        // DL_CODE_FAIL is counted by restarting the search one past each hit. Exactly one means
        // only the final address's failure counted as a download failure.
        size_t failures = 0;
        for (size_t at = run.log.find("DL_CODE_FAIL"); at != std::string::npos;
             at = run.log.find("DL_CODE_FAIL", at + 1))
            ++failures;
        EXPECT_EQ(failures, 1u) << run.log;
        EXPECT_NE(run.log.find("address 2 of 2 ["), std::string::npos);
        EXPECT_FALSE(FileExists(dir + L"\\lumivane.exe"));
    }
}

TEST_F(SilentInstallTest, ARunningProductOrAFailingUninstallerStopsTheUpdate) {
    TempFolder folder;
    const std::wstring dir = folder.Join(L"Lumivane");
    // The sample is installed so the product executable started next exists in dir.
    ASSERT_TRUE(InstallSamplePackage(dir));

    // The product runs.
    RecordEarlierInstallation(dir, dir + L"\\uninst.ep");
    const std::wstring product = dir + L"\\lumivane.exe";
    const StartedChild running = StartChild(product, Quoted(product));
    ASSERT_TRUE(running.Started()) << SystemErrorText(running.error);
    ::WaitForInputIdle(running.process.get(), 10000);
    const SilentRun blocked = RunSilent(folder, L"/S " + Quoted(L"-downloadurl=" + SamplePackageUrl()));
    ::TerminateProcess(running.process.get(), 0);
    ::WaitForSingleObject(running.process.get(), 10000);
    EXPECT_EQ(blocked.exitCode, ExitCodeOf(FailureCause::ProductRunning)) << blocked.log;
    EXPECT_NE(blocked.log.find("product running"), std::string::npos) << blocked.log;

    // The old version's uninstaller fails: the fake child, copied where the pipeline puts
    // the uninstaller's copy, plays the script beside it.
    const std::wstring temp = folder.Join(L"temp");
    // TMP and TEMP point to this fresh folder during the second run, so the installer's temporary
    // folder is one the test controls.
    ASSERT_TRUE(::CreateDirectoryW(temp.c_str(), nullptr));
    // The fake child is copied as uninst.exe and recorded as the uninstaller, replacing the
    // uninst.ep recorded before.
    const std::wstring uninstaller = folder.Join(L"uninst.exe");
    ASSERT_TRUE(::CopyFileW((ExecutableFolder() + L"\\fake_child.exe").c_str(), uninstaller.c_str(), FALSE));
    RecordEarlierInstallation(dir, uninstaller);
    // Both variables are saved, set with a trailing backslash, and restored after the run, so that
    // the installer started meanwhile sees temp as its temporary folder.
    wchar_t savedTmp[MAX_PATH] = {}, savedTemp[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"TMP", savedTmp, MAX_PATH);
    ::GetEnvironmentVariableW(L"TEMP", savedTemp, MAX_PATH);
    ::SetEnvironmentVariableW(L"TMP", (temp + L"\\").c_str());
    ::SetEnvironmentVariableW(L"TEMP", (temp + L"\\").c_str());
    // GetTempFolder is called after the change, so it names the folder the installer will use. The
    // script name is appended with no separator between.
    const std::wstring copyFolder = Utils::GetTempFolder();  // where the installer puts the copy
    WriteBytes(copyFolder + L"Lumivane_un_asa.script", "out:State=Fail\\n\n");
    const SilentRun failed = RunSilent(folder, L"/S " + Quoted(L"-downloadurl=" + SamplePackageUrl()));
    ::SetEnvironmentVariableW(L"TMP", savedTmp);
    ::SetEnvironmentVariableW(L"TEMP", savedTemp);
    EXPECT_EQ(failed.exitCode, ExitCodeOf(FailureCause::OldVersionStays)) << failed.log;
    EXPECT_NE(failed.log.find("old version not removed"), std::string::npos) << failed.log;
}

TEST_F(SilentInstallTest, TheLogFile) {
    // A log that cannot be written stops a silent run before anything happens.
    TempFolder folder;
    const std::wstring dir = folder.Join(L"Lumivane");
    // With withLog false, RunSilent adds no -log of its own. The only -log names a file in a
    // folder that does not exist.
    const SilentRun unwritable = RunSilent(folder,
                                           L"/S " + Quoted(L"-downloadurl=" + SamplePackageUrl()) + L" " +
                                               Quoted(L"-installdir=" + dir) + L" " +
                                               Quoted(L"-log=" + folder.Join(L"no such folder\\setup.log")),
                                           false);
    EXPECT_EQ(unwritable.exitCode, ExitCodeOf(FailureCause::LogUnwritable));
    EXPECT_FALSE(FileExists(dir + L"\\lumivane.exe"));

    // Killed in the middle of a download: every line logged until then is in the file.
    const std::wstring installer = folder.Join(L"LumivaneSetup.exe");
    // This second copy is started without waiting, so the test can kill it during the download.
    ASSERT_TRUE(::CopyFileW((ExecutableFolder() + L"\\LumivaneSetup.exe").c_str(), installer.c_str(), FALSE));
    const std::wstring log = folder.Join(L"killed.log");
    // With stall_at=100000, the server sends the first 100000 bytes and then stops for 60 seconds.
    // Progress gets logged, and the process is still downloading when killed.
    const std::wstring url = FaultServerUrl(L"/package.bin?stall_at=100000&stall_secs=60");
    const StartedChild setup =
        StartChild(installer, Quoted(installer) + L" /S " + Quoted(L"-downloadurl=" + url) + L" " +
                                  Quoted(L"-installdir=" + dir) + L" " + Quoted(L"-log=" + log));
    ASSERT_TRUE(setup.Started()) << SystemErrorText(setup.error);
    // The log is polled every 100 ms, up to 300 times (about 30 seconds), until a progress line
    // appears. The Sleep runs in the loop's increment, after each check.
    bool downloading = false;
    for (int i = 0; i < 300 && !downloading; ++i, ::Sleep(100))
        downloading = ReadWhileWritten(log).find("DL_CODE_PROGRESS") != std::string::npos;
    ::TerminateProcess(setup.process.get(), 9);
    ::WaitForSingleObject(setup.process.get(), 10000);
    // If downloading is false, no progress line appeared in the polling time.
    EXPECT_TRUE(downloading) << ReadBytes(log);
    // Both reads come after the process has ended. The plain read must begin with exactly the
    // bytes the shared-open read returned.
    const std::string seenBeforeKill = ReadWhileWritten(log);
    const std::string text = ReadBytes(log);
    EXPECT_NE(text.find("settings DownloadUrl="), std::string::npos) << text;
    EXPECT_NE(text.find("DL_CODE_PROGRESS"), std::string::npos);
    EXPECT_EQ(text.substr(0, seenBeforeKill.size()), seenBeforeKill);
    // Whole lines only: the file ends with a line end.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
}

TEST(SilentLogPathTest, WithoutLogTheFileIsNamedAfterTheTimeInTheTemporaryFolder) {
    const std::wstring path = DefaultSilentLogPath();
    const std::wstring temp = Utils::GetTempFolder();
    // The default path must begin with the temporary folder exactly as GetTempFolder returns it.
    ASSERT_EQ(path.compare(0, temp.size(), temp), 0) << path;
    const std::wstring name = std::filesystem::path(path).filename().wstring();
    // LumivaneSetup-YYYYMMDD-HHMMSS.log, every field zero-padded.
    ASSERT_EQ(name.size(), std::wstring(L"LumivaneSetup-20261213-090405.log").size()) << name;
    EXPECT_EQ(name.substr(0, 14), L"LumivaneSetup-");
    EXPECT_EQ(name.substr(name.size() - 4), L".log");
    // Index 22 is the dash, since 14 + 8 = 22. Digits fill 14 to 21 and 23 to 28, and ".log" fills
    // 29 to 32.
    EXPECT_EQ(name[22], L'-');
    for (std::size_t at : {14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 23u, 24u, 25u, 26u, 27u, 28u})
        EXPECT_TRUE(name[at] >= L'0' && name[at] <= L'9') << name;
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // Only the year is compared with the local clock, so a change of minute, hour or day between
    // the two calls still passes.
    EXPECT_EQ(std::stoi(name.substr(14, 4)), now.wYear);
}

}  // namespace
