// The install checks against the real registry (HKCU of the test prefix), real folders and
// files, and a real running product (the demo "lumivane.exe").
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/InstallTestSupport.h"
#include "ui/InstallChecks.h"
#include "utils/HardDiskManager.h"
#include "utils/ProcessHelpers.h"
#include "utils/Registry.h"
#include "utils/UniqueHandle.h"

namespace {

using namespace InstallChecks;

// Returns the text after the last backslash. With no backslash, find_last_of gives npos, npos + 1
// wraps to 0, and the whole string comes back.
std::wstring FileNameOf(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

// The demo product is expected in the folder ExecutableFolder returns.
std::wstring DemoProduct() {
    return ExecutableFolder() + L"\\lumivane.exe";
}

// True only for an existing directory. A file, or a failed attribute lookup, gives false.
bool IsFolderOnDisk(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A copy of the demo product running under the given file name; ended with the test.
class RunningProgram {
public:
    // The command line repeats the quoted path as the first argument, followed by
    // "-exit-after=60000". The thread handle is closed at once and only the process handle is
    // kept. WaitForInputIdle, then up to 100 polls 100 ms apart (10 s), wait until
    // FindProcessByName sees the file name, because the checks under test find processes by name.
    // If CreateProcessW fails, process_ stays empty, the loop is skipped and Started() is false.
    explicit RunningProgram(const std::wstring& exePath) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::wstring commandLine = Quoted(exePath) + L" -exit-after=60000";
        if (::CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &info)) {
            process_.reset(info.hProcess);
            ::CloseHandle(info.hThread);
            ::WaitForInputIdle(info.hProcess, 10000);
        }
        // Visible in the process list only once the loader has mapped it.
        for (int i = 0; i < 100 && process_ && !Utils::FindProcessByName(FileNameOf(exePath)); ++i)
            ::Sleep(100);
    }
    // Ending the process here keeps a failed assertion from leaving it running into later tests,
    // which assert that no product runs.
    ~RunningProgram() { Stop(); }
    // Copying is deleted so that a single object owns and terminates the process.
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return process_ != nullptr; }
    // Safe to call more than once: after the first call process_ is empty, and later calls,
    // including the destructor's, return at once. It waits up to 10 s after TerminateProcess so
    // the process has ended before the next check looks for it.
    void Stop() {
        if (!process_)
            return;
        ::TerminateProcess(process_.get(), 0);
        ::WaitForSingleObject(process_.get(), 10000);
        process_.reset();
    }

private:
    Utils::UniqueHandle process_;
};

// On a failed write, ASSERT_TRUE in this void helper returns from the helper only; the calling
// test carries on.
void Store(const wchar_t* name, const std::wstring& text) {
    ASSERT_TRUE(Utils::WriteRegString(name, text));
}

// The first reads show that ScopedInstallerValues starts with neither value stored. Storing only
// the install path makes the entry file derived beside it, and storing the entry value afterwards
// replaces the derived one.
TEST(SavedInstallationTest, ReadsBothValuesAndDerivesAMissingEntryFile) {
    ScopedInstallerValues values;
    SavedInstallation saved = ReadSavedInstallation();
    EXPECT_EQ(saved.installPath, L"");
    EXPECT_EQ(saved.uninstEp, L"");

    Store(Utils::kInstallPathValue, L"D:\\Apps\\Lumivane");
    saved = ReadSavedInstallation();
    EXPECT_EQ(saved.installPath, L"D:\\Apps\\Lumivane");
    EXPECT_EQ(saved.uninstEp, L"D:\\Apps\\Lumivane\\uninst.ep");

    Store(Utils::kUnInstallEpValue, L"E:\\Other\\uninst.ep");
    saved = ReadSavedInstallation();
    EXPECT_EQ(saved.uninstEp, L"E:\\Other\\uninst.ep");
}

// Only an existing directory counts. A file at the path, a missing name, the empty string and a
// path with a 300-character last part all give false.
TEST(SavedInstallationTest, OnlyAFolderIsAnEarlierInstallation) {
    TempFolder temp;
    const std::wstring file = temp.Join(L"Lumivane");
    WriteBytes(file, "not a folder");
    EXPECT_TRUE(IsPreviousInstallation(temp.Path()));
    EXPECT_FALSE(IsPreviousInstallation(file));
    EXPECT_FALSE(IsPreviousInstallation(temp.Join(L"missing")));
    EXPECT_FALSE(IsPreviousInstallation(L""));
    EXPECT_FALSE(IsPreviousInstallation(temp.Path() + L"\\" + std::wstring(300, L'a')));
}

// Each test of the fixture starts with its own ScopedInstallerValues and TempFolder.
class DefaultFolderTest : public testing::Test {
protected:
    ScopedInstallerValues values_;
    TempFolder temp_;
};

// The computed default, whatever the machine's shell folders and rights are.
void ExpectComputedDefault(const std::wstring& dir, bool userIsAdmin, bool processIsAdmin) {
    // The nine characters are a backslash plus the eight-letter folder name.
    EXPECT_GE(dir.size(), 9u);
    EXPECT_EQ(dir.substr(dir.size() - 9), L"\\Lumivane") << dir;
    wchar_t appData[MAX_PATH + 1] = {};
    // When the value fits the MAX_PATH + 1 buffer, GetEnvironmentVariableW returns its length
    // without the terminator; otherwise it returns the size needed. So 1 to MAX_PATH means APPDATA
    // was read whole, and 0 means it is unset.
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH + 1);
    // The APPDATA base is expected exactly when both flags are set and APPDATA fit. In that case
    // the folder must equal APPDATA plus the two subfolders; in every other case it must differ
    // from that path.
    const bool appDataBase = userIsAdmin && processIsAdmin && length && length <= MAX_PATH;
    EXPECT_EQ(dir == std::wstring(appData) + L"\\Maravel\\Lumivane", appDataBase) << dir;
}

// GetDefaultInstallDir reports both administrator flags through its reference arguments. The end
// of the test checks them against IsUserAdmin for the console user and against IsProcessAdmin.
TEST_F(DefaultFolderTest, SavedFolderIsProposedOnlyWithItsEntryFile) {
    const std::wstring saved = temp_.Join(L"Lumivane");
    ASSERT_TRUE(::CreateDirectoryW(saved.c_str(), nullptr));
    Store(Utils::kInstallPathValue, saved);

    bool userIsAdmin = false, processIsAdmin = false;
    // Folder there, "uninst.ep" missing: an earlier installation, but not proposed.
    SavedInstallation read = ReadSavedInstallation();
    EXPECT_TRUE(IsPreviousInstallation(read.installPath));
    // Without its entry file the saved folder is passed over, so the result must match the
    // computed default, which depends on the machine.
    std::wstring dir = GetDefaultInstallDir(read, userIsAdmin, processIsAdmin);
    EXPECT_NE(dir, saved);
    ExpectComputedDefault(dir, userIsAdmin, processIsAdmin);
    // The chosen folder and flags are printed because the expected folder differs from one machine
    // to another.
    std::printf("default folder: %ls (user admin %d, process admin %d)\n", dir.c_str(), userIsAdmin,
                processIsAdmin);

    // Once the entry file exists beside it, the saved folder is proposed exactly as stored.
    WriteBytes(saved + L"\\uninst.ep", "entry");
    read = ReadSavedInstallation();
    EXPECT_EQ(GetDefaultInstallDir(read, userIsAdmin, processIsAdmin), saved);
    EXPECT_EQ(userIsAdmin, Utils::IsUserAdmin([] {
                  std::wstring name;
                  Utils::GetConsoleUserName(name);
                  return name;
              }()));
    EXPECT_EQ(processIsAdmin, Utils::IsProcessAdmin());
}

// Each row is a saved state that must not be proposed: a file where the folder should be, an entry
// path that is a folder, an install path past the length limit, and an entry file with no install
// path.
TEST_F(DefaultFolderTest, BadSavedValuesFallBackToTheComputedDefault) {
    const std::wstring file = temp_.Join(L"Lumivane");
    WriteBytes(file, "a file where the folder was");
    const std::wstring entryFolder = temp_.Join(L"entry");
    ASSERT_TRUE(::CreateDirectoryW(entryFolder.c_str(), nullptr));
    const struct {
        const char* name;
        std::wstring installPath;
        std::wstring uninstEp;
    } cases[] = {
        {"install path is a file", file, L""},
        {"entry file is a folder", temp_.Path(), entryFolder},
        {"over-long install path", temp_.Path() + L"\\" + std::wstring(400, L'x'), L""},
        {"empty install path with an existing entry", L"", file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool userIsAdmin = false, processIsAdmin = false;
        const std::wstring dir = GetDefaultInstallDir(ResolveSavedInstallation(c.installPath, c.uninstEp),
                                                      userIsAdmin, processIsAdmin);
        ExpectComputedDefault(dir, userIsAdmin, processIsAdmin);
    }
}

// APPDATA is set to 303 characters, more than MAX_PATH, so it must not appear in the result even
// when both administrator flags hold.
TEST_F(DefaultFolderTest, OverlongAppDataIsNotUsed) {
    const ScopedEnvironmentVariable appData(L"APPDATA", L"C:\\" + std::wstring(300, L'r'));
    bool userIsAdmin = false, processIsAdmin = false;
    const std::wstring dir = GetDefaultInstallDir({}, userIsAdmin, processIsAdmin);
    EXPECT_EQ(dir.find(L"rrrr"), std::wstring::npos) << dir;
    ExpectComputedDefault(dir, userIsAdmin, processIsAdmin);
}

// A different letter case maps back to the default in its own spelling. A sibling, the parent,
// another drive, the empty string and an over-long subpath come back as typed.
TEST(CustomFolderTest, TheDefaultInAnotherSpellingIsTheDefault) {
    TempFolder temp;
    const std::wstring def = temp.Join(L"Lumivane");
    const struct {
        std::wstring typed;
        std::wstring expected;
    } cases[] = {
        {def, def},
        {temp.Join(L"LUMIVANE"), def},
        {temp.Join(L"Lumivane2"), temp.Join(L"Lumivane2")},
        {temp.Path(), temp.Path()},
        {L"Q:\\Elsewhere", L"Q:\\Elsewhere"},
        {L"", L""},
        {def + L"\\" + std::wstring(300, L'y'), def + L"\\" + std::wstring(300, L'y')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCustomInstallDir(def, c.typed), c.expected) << c.typed;
    // Not yet created folders are compared as written: the checks run before the folder exists.
    EXPECT_FALSE(IsFolderOnDisk(def));
    // A folder compared with itself gives "."; a 300-character path over the limit has no relative
    // form and gives nullopt.
    EXPECT_EQ(RelativeFolderPath(def, def), std::optional<std::wstring>(L"."));
    EXPECT_EQ(RelativeFolderPath(std::wstring(300, L'a'), def), std::nullopt);
}

// set.ini is read only when the folder being checked is the saved folder, compared without regard
// to case, so the same file in another folder is ignored. The result is false when either path is
// empty, when the value is anything but exactly "false", when the key is under another section, or
// when there is no file.
TEST(OverrideTest, ReadOnlyInTheSavedFolderAndOnlyForExactlyFalse) {
    TempFolder temp;
    const std::wstring saved = temp.Join(L"Lumivane");
    const std::wstring other = temp.Join(L"Other");
    // Both folders get the same set.ini, so only the choice of folder can change the result.
    for (const std::wstring& dir : {saved, other}) {
        ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
        WriteBytes(dir + L"\\set.ini", "[Uninstall]\r\nIsOverride=false\r\n");
    }
    EXPECT_TRUE(IsOverrideDisabled(saved, saved));
    EXPECT_TRUE(IsOverrideDisabled(saved, temp.Join(L"LUMIVANE")));
    EXPECT_FALSE(IsOverrideDisabled(saved, other));
    EXPECT_FALSE(IsOverrideDisabled(L"", saved));
    EXPECT_FALSE(IsOverrideDisabled(saved, L""));

    for (const char* value : {"False", "true", "", "false2", "0"}) {
        WriteBytes(saved + L"\\set.ini", std::string("[Uninstall]\r\nIsOverride=") + value + "\r\n");
        EXPECT_FALSE(IsOverrideDisabled(saved, saved)) << value;
    }
    WriteBytes(saved + L"\\set.ini", "[Install]\r\nIsOverride=false\r\n");
    EXPECT_FALSE(IsOverrideDisabled(saved, saved));
    ::DeleteFileW((saved + L"\\set.ini").c_str());
    EXPECT_FALSE(IsOverrideDisabled(saved, saved));
}

// Stages a drive that cannot be measured: the failure the real query gives on a vanished
// network drive, which no folder on this machine can be made to produce.
class UnmeasurableDisk : public Utils::HardDiskManager {
public:
    // Records the path it was asked to probe and reports failure, so the caller sees a drive it
    // could not measure.
    bool CheckFreeSpace(const std::wstring& directory) override {
        probed = directory;
        return false;
    }
    // The path passed to the last CheckFreeSpace call; empty until one is made.
    std::wstring probed;
};

// PrepareInstallFolder creates every missing level (a, b and the final folder) and then measures
// the drive through the HardDiskManager it is given; a non-zero totalBytes shows the measurement
// ran.
TEST(InstallFolderTest, MissingLevelsAreMadeAndTheDriveIsMeasured) {
    TempFolder temp;
    const std::wstring dir = temp.Join(L"a\\b\\Lumivane");
    Utils::HardDiskManager disk;
    const StartDecision decision = PrepareInstallFolder(dir, disk);
    EXPECT_TRUE(IsFolderOnDisk(dir));
    EXPECT_GT(disk.totalBytes, 0u);
    // This machine's temporary drive has room; what matters is that the verdict follows it.
    EXPECT_EQ(decision.Proceeds(), HasEnoughFreeSpace(disk.freeBytesAvailable));
    if (!decision.Proceeds()) {
        EXPECT_EQ(decision.refusal, StartRefusal::LowDiskSpace);
    }
}

// Every bad folder is refused as InvalidPath before any measurement: totalBytes stays 0, the
// existing file keeps its content, and the long path is not created.
TEST(InstallFolderTest, BadFoldersAreInvalidPaths) {
    TempFolder temp;
    const std::wstring file = temp.Join(L"file");
    WriteBytes(file, "x");
    // The last part is 261 minus the temp path length, so temp path + backslash + part comes to
    // 262 characters.
    const std::wstring longPath = temp.Path() + L"\\" + std::wstring(261 - temp.Path().size(), L'l');
    ASSERT_EQ(longPath.size(), 262u);
    const struct {
        const char* name;
        std::wstring dir;
    } cases[] = {
        {"empty", L""},
        {"an existing file", file},
        {"a folder under a file", file + L"\\Lumivane"},
        {"more than 260 characters", longPath},
        {"a drive that does not exist", L"Q:\\Lumivane"},
        {"characters no folder may hold", temp.Join(L"a<b>|c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::HardDiskManager disk;
        const StartDecision decision = PrepareInstallFolder(c.dir, disk);
        EXPECT_EQ(decision.refusal, StartRefusal::InvalidPath);
        ASSERT_NE(decision.message, nullptr);
        EXPECT_STREQ(decision.message->text, L"无效路径");
        EXPECT_FALSE(decision.closeWindow);
        EXPECT_EQ(disk.totalBytes, 0u) << "measured a folder that is not there";
    }
    EXPECT_EQ(ReadBytes(file), "x");
    EXPECT_FALSE(IsFolderOnDisk(longPath));
}

// A drive that cannot be measured counts as too little space. The probe is the first two
// characters of the temporary path, the drive form that FreeSpaceProbeOf gives for a lettered
// path.
TEST(InstallFolderTest, ADriveThatCannotBeMeasuredHasNoRoom) {
    TempFolder temp;
    UnmeasurableDisk disk;
    const StartDecision decision = PrepareInstallFolder(temp.Join(L"Lumivane"), disk);
    EXPECT_EQ(decision.refusal, StartRefusal::LowDiskSpace);
    ASSERT_NE(decision.message, nullptr);
    EXPECT_STREQ(decision.message->text, L"当前磁盘剩余空间低于1GB，请修改安装路径");
    EXPECT_EQ(disk.probed, temp.Path().substr(0, 2));
}

// The machine must have no product process, so the first checks see none. With the demo running, a
// start without installNew is refused and closes the window whether or not an earlier installation
// was found, while installNew proceeds. CheckExistingInstallation(found, installNew) looks for the
// process itself. Stopping the demo lets the same start proceed.
TEST(RunningProgramTest, RunningProductBlocksTheStartAndClosesTheWindow) {
    ASSERT_EQ(Utils::FindProcessByName(L"lumivane.exe"), 0u) << "a product is already running";
    EXPECT_TRUE(CheckRunningPrograms(false, false).Proceeds());
    EXPECT_EQ(CheckExistingInstallation(true, false), ExistingInstallStep::AskUser);

    RunningProgram product(DemoProduct());
    ASSERT_TRUE(product.Started());
    ASSERT_NE(Utils::FindProcessByName(L"lumivane.exe"), 0u);
    for (bool previous : {false, true}) {
        const StartDecision decision = CheckRunningPrograms(false, previous);
        EXPECT_EQ(decision.refusal, StartRefusal::ProgramRunning);
        EXPECT_TRUE(decision.closeWindow);
        ASSERT_NE(decision.message, nullptr);
        EXPECT_STREQ(decision.message->skinFile, L"MessageBox1Wnd.xml");
    }
    EXPECT_TRUE(CheckRunningPrograms(true, true).Proceeds());
    EXPECT_EQ(CheckExistingInstallation(true, false), ExistingInstallStep::ShowRunningAndClose);
    EXPECT_EQ(CheckExistingInstallation(true, true), ExistingInstallStep::InstallIntoSaved);
    EXPECT_EQ(CheckExistingInstallation(false, false), ExistingInstallStep::Nothing);

    product.Stop();
    EXPECT_TRUE(CheckRunningPrograms(false, true).Proceeds());
}

// A copy of the demo runs under the uninstaller's file name, and the checks recognise it by that
// name alone. The refusal closes the window only when an earlier installation was found.
TEST(RunningProgramTest, RunningUninstallerCopyClosesOnlyOverAnInstallation) {
    TempFolder temp;
    const std::wstring copy = temp.Join(L"Lumivane_un_asa.exe");
    ASSERT_TRUE(::CopyFileW(DemoProduct().c_str(), copy.c_str(), TRUE));
    RunningProgram uninstaller(copy);
    ASSERT_TRUE(uninstaller.Started());
    ASSERT_NE(Utils::FindProcessByName(L"Lumivane_un_asa.exe"), 0u);
    EXPECT_EQ(CheckRunningPrograms(false, false).refusal, StartRefusal::ProgramRunning);
    EXPECT_FALSE(CheckRunningPrograms(false, false).closeWindow);
    EXPECT_TRUE(CheckRunningPrograms(false, true).closeWindow);
    EXPECT_TRUE(CheckRunningPrograms(true, true).Proceeds());
    // A product of another letter case is another program.
    EXPECT_EQ(CheckExistingInstallation(true, false), ExistingInstallStep::AskUser);
    uninstaller.Stop();
}

// OpenInstalledProduct fills exePath with the product file in the given folder even when it
// returns false, which it does while that file is missing. Once the demo is copied in, the started
// process must appear by name within 10 s. It is then opened with terminate and synchronize rights
// and ended.
TEST(OpenProductTest, OpensTheProgramOfTheSavedFolder) {
    TempFolder temp;
    std::wstring exePath;
    EXPECT_FALSE(OpenInstalledProduct(temp.Path(), exePath));
    EXPECT_EQ(exePath, temp.Path() + L"\\lumivane.exe");

    ASSERT_EQ(Utils::FindProcessByName(L"lumivane.exe"), 0u);
    ASSERT_TRUE(::CopyFileW(DemoProduct().c_str(), temp.Join(L"lumivane.exe").c_str(), TRUE));
    ASSERT_TRUE(OpenInstalledProduct(temp.Path(), exePath));
    uint32_t pid = 0;
    for (int i = 0; i < 100 && !pid; ++i) {
        pid = Utils::FindProcessByName(L"lumivane.exe");
        if (!pid)
            ::Sleep(100);
    }
    ASSERT_NE(pid, 0u);
    Utils::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    ASSERT_TRUE(process);
    ::TerminateProcess(process.get(), 0);
    ::WaitForSingleObject(process.get(), 10000);
}

}  // namespace
