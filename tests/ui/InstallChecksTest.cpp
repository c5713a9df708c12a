/*
 * Checks the pure decision helpers of the install checks with fixed inputs, so no registry, disk
 * or process is involved. Each test runs a table of rows through one helper and puts the row's
 * input in the failure message or names the row with SCOPED_TRACE. Facts() builds one
 * DefaultDirFacts with all three shell folders present, and each row removes the ones it needs
 * missing. The running, folder and existing-installation decisions are checked for the refusal
 * kind, whether the window closes, and the message's skin file, caption and text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ui/InstallChecks.h"

namespace {

using namespace InstallChecks;

// A backslash is inserted only when the first part is non-empty and ends in neither a backslash
// nor a forward slash. An empty first part returns the second part unchanged, so "" and "x" give
// "x", not "\x".
TEST(InstallChecksTest, JoinAddsOneBackslashUnlessThereIsASeparator) {
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* joined;
    };
    const Case cases[] = {
        {L"C:\\Program Files", L"Lumivane", L"C:\\Program Files\\Lumivane"},
        {L"C:\\Program Files\\", L"Lumivane", L"C:\\Program Files\\Lumivane"},
        {L"C:/data/", L"Lumivane", L"C:/data/Lumivane"},
        {L"C:\\", L"lumivane.exe", L"C:\\lumivane.exe"},
        {L"", L"Lumivane", L"Lumivane"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.first, c.second), c.joined) << c.first;
}

// The install path always comes back as given. uninstEp is filled only when it is empty and the
// install path is not, by appending a backslash and the entry file name. A stored uninstEp is kept
// even when the install path is empty.
TEST(InstallChecksTest, SavedUninstallEntryIsDerivedOnlyWhenMissing) {
    struct Case {
        const wchar_t* installPath;
        const wchar_t* uninstEp;
        const wchar_t* resolved;
    };
    const Case cases[] = {
        {L"D:\\Apps\\Lumivane", L"", L"D:\\Apps\\Lumivane\\uninst.ep"},
        {L"D:\\Apps\\Lumivane", L"E:\\elsewhere\\uninst.ep", L"E:\\elsewhere\\uninst.ep"},
        {L"", L"", L""},
        {L"", L"E:\\x\\uninst.ep", L"E:\\x\\uninst.ep"},
        // Written as the value is: a trailing backslash gives a doubled one, which Windows accepts.
        {L"D:\\Apps\\Lumivane\\", L"", L"D:\\Apps\\Lumivane\\\\uninst.ep"},
    };
    for (const Case& c : cases) {
        const SavedInstallation saved = ResolveSavedInstallation(c.installPath, c.uninstEp);
        EXPECT_EQ(saved.installPath, c.installPath);
        EXPECT_EQ(saved.uninstEp, c.resolved) << c.installPath << L" / " << c.uninstEp;
    }
}

// Every row calls this again, so each row starts with all three shell folders present and nothing
// saved, and never sees another row's resets.
DefaultDirFacts Facts() {
    DefaultDirFacts facts;
    facts.appData = L"C:\\Users\\ann\\AppData\\Roaming";
    facts.programFilesX86 = L"C:\\Program Files (x86)";
    facts.programFiles = L"C:\\Program Files";
    return facts;
}

// The rows give this order: the saved folder if its entry file exists; then the APPDATA subfolder,
// but only when both the account and the process are administrators and APPDATA is known; then the
// 32-bit program files folder; then the plain one; and last the bare folder name. A saved folder
// must be non-empty to count: "nothing saved" sets the entry flag and still falls through.
TEST(InstallChecksTest, DefaultFolderFollowsTheOrderOfPreference) {
    struct Case {
        const char* name;
        const wchar_t* saved;
        bool uninstEpExists;
        bool userIsAdmin;
        bool processIsAdmin;
        bool appData;
        bool programFilesX86;
        bool programFiles;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"saved folder with its entry file", L"D:\\Apps\\Lumivane", true, false, false, true, true, true,
         L"D:\\Apps\\Lumivane"},
        {"saved folder whose entry file is missing", L"D:\\Apps\\Lumivane", false, false, false, true, true,
         true, L"C:\\Program Files (x86)\\Lumivane"},
        {"nothing saved", L"", true, false, false, true, true, true, L"C:\\Program Files (x86)\\Lumivane"},
        {"elevated administrator", L"", false, true, true, true, true, true,
         L"C:\\Users\\ann\\AppData\\Roaming\\Maravel\\Lumivane"},
        {"administrator not elevated", L"", false, true, false, true, true, true,
         L"C:\\Program Files (x86)\\Lumivane"},
        {"elevated, not an administrator account", L"", false, false, true, true, true, true,
         L"C:\\Program Files (x86)\\Lumivane"},
        {"elevated administrator without APPDATA", L"", false, true, true, false, true, true,
         L"C:\\Program Files (x86)\\Lumivane"},
        {"no 32-bit program files folder", L"", false, false, false, true, false, true,
         L"C:\\Program Files\\Lumivane"},
        {"no shell folder at all", L"", false, false, false, true, false, false, L"Lumivane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultDirFacts facts = Facts();
        facts.savedInstallPath = c.saved;
        facts.savedUninstEpExists = c.uninstEpExists;
        facts.userIsAdmin = c.userIsAdmin;
        facts.processIsAdmin = c.processIsAdmin;
        // Resetting the optional stands for a shell folder the system could not report, which is
        // not the same as an empty string.
        if (!c.appData)
            facts.appData.reset();
        if (!c.programFilesX86)
            facts.programFilesX86.reset();
        if (!c.programFiles)
            facts.programFiles.reset();
        EXPECT_EQ(ChooseDefaultInstallDir(facts), c.expected);
    }
}

// The third argument is the typed folder written relative to the default, or nullopt when it has
// none. Only "." maps back to the default, and then the default's own spelling is returned. Any
// other value, including ".\x" or nullopt, returns the typed text as it is, even when that text is
// empty.
TEST(InstallChecksTest, CustomFolderIsTheDefaultOnlyWhenTheSystemSaysSo) {
    const std::wstring def = L"C:\\Program Files (x86)\\Lumivane";
    EXPECT_EQ(ChooseCustomInstallDir(def, L"c:\\program files (x86)\\lumivane\\", L"."), def);
    EXPECT_EQ(ChooseCustomInstallDir(def, L"D:\\Other", L"..\\..\\Other"), L"D:\\Other");
    EXPECT_EQ(ChooseCustomInstallDir(def, L"D:\\Other", std::nullopt), L"D:\\Other");
    EXPECT_EQ(ChooseCustomInstallDir(def, L"", std::nullopt), L"");
    EXPECT_EQ(ChooseCustomInstallDir(def, L"C:\\x", L".\\x"), L"C:\\x");
}

// The match is exact and case-sensitive, with no trimming. Any other case, surrounding space,
// extra letters or an empty string leaves the override enabled.
TEST(InstallChecksTest, OnlyExactlyFalseDisablesOverride) {
    EXPECT_TRUE(IsOverrideValueDisabled(L"false"));
    for (const wchar_t* value : {L"true", L"False", L"FALSE", L"", L"0", L"false ", L" false", L"falsey"})
        EXPECT_FALSE(IsOverrideValueDisabled(value)) << value;
}

// A path that starts with a letter and a colon is probed at its first two characters, e.g. "d:\x"
// gives "d:". A UNC share, a digit before the colon or the empty string is probed as written.
TEST(InstallChecksTest, FreeSpaceIsMeasuredOnTheDriveOrTheFolderItself) {
    struct Case {
        const wchar_t* dir;
        const wchar_t* probe;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Lumivane", L"C:"},
        {L"d:\\x", L"d:"},
        {L"Z:", L"Z:"},
        {L"\\\\server\\share\\Lumivane", L"\\\\server\\share\\Lumivane"},
        {L"1:\\x", L"1:\\x"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeSpaceProbeOf(c.dir), c.probe) << c.dir;
}

// The limit includes 1073741824 bytes: gib - 1 fails and gib passes. The largest uint64_t still
// passes.
TEST(InstallChecksTest, OneGibibyteIsTheLeastThatPasses) {
    const uint64_t gib = 1073741824ull;
    EXPECT_FALSE(HasEnoughFreeSpace(0));
    EXPECT_FALSE(HasEnoughFreeSpace(gib * 99 / 100));
    EXPECT_FALSE(HasEnoughFreeSpace(gib - 1));
    EXPECT_TRUE(HasEnoughFreeSpace(gib));
    EXPECT_TRUE(HasEnoughFreeSpace(gib + 1));
    EXPECT_TRUE(HasEnoughFreeSpace(UINT64_MAX));
}

// installNew lets the start proceed whatever is running. Otherwise a running uninstaller copy
// refuses, takes precedence over the product, and closes the window only when an earlier
// installation was found. The product alone refuses and closes the window in both rows. Every
// refusal row expects ProgramRunning and the first message skin; every proceeding row expects no
// message.
TEST(InstallChecksTest, RunningProgramsBlockUnlessTheProductUpdatesItself) {
    struct Case {
        const char* name;
        bool uninstallerRunning;
        bool productRunning;
        bool installNew;
        bool previousInstallFound;
        bool proceeds;
        bool closeWindow;
    };
    const Case cases[] = {
        {"nothing runs", false, false, false, false, true, false},
        {"uninstaller copy runs, first install", true, false, false, false, false, false},
        {"uninstaller copy runs over an installation", true, false, false, true, false, true},
        {"product runs", false, true, false, false, false, true},
        {"product runs over an installation", false, true, false, true, false, true},
        {"both run, uninstaller decides", true, true, false, false, false, false},
        {"install-new with the product running", false, true, true, true, true, false},
        {"install-new with both running", true, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartDecision d =
            DecideRunningCheck(c.uninstallerRunning, c.productRunning, c.installNew, c.previousInstallFound);
        EXPECT_EQ(d.Proceeds(), c.proceeds);
        EXPECT_EQ(d.closeWindow, c.closeWindow);
        if (c.proceeds) {
            EXPECT_EQ(d.message, nullptr);
        } else {
            EXPECT_EQ(d.refusal, StartRefusal::ProgramRunning);
            ASSERT_NE(d.message, nullptr);
            EXPECT_STREQ(d.message->skinFile, L"MessageBox1Wnd.xml");
            EXPECT_STREQ(d.message->caption, L"温馨提示");
            EXPECT_STREQ(d.message->text, L"安装程序检测到Vanelume\r\n正在运行，请退出程序后再安装");
        }
    }
}

// The folder check is ordered. A folder that could not be made is InvalidPath even with 100 GiB
// free. Next, free space below 1 GiB, or unknown (nullopt), is LowDiskSpace. Both refusals use the
// second message skin, and no row closes the window.
TEST(InstallChecksTest, FolderChecksNameTheirMessage) {
    const uint64_t gib = 1073741824ull;
    struct Case {
        const char* name;
        bool folderReady;
        std::optional<uint64_t> freeBytes;
        StartRefusal refusal;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"folder and space", true, gib, StartRefusal::None, nullptr},
        {"folder not made", false, gib * 100, StartRefusal::InvalidPath, L"无效路径"},
        {"0.99 GiB", true, gib * 99 / 100, StartRefusal::LowDiskSpace,
         L"当前磁盘剩余空间低于1GB，请修改安装路径"},
        {"drive not queried", true, std::nullopt, StartRefusal::LowDiskSpace,
         L"当前磁盘剩余空间低于1GB，请修改安装路径"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartDecision d = DecideFolderCheck(c.folderReady, c.freeBytes);
        EXPECT_EQ(d.refusal, c.refusal);
        EXPECT_FALSE(d.closeWindow);
        if (!c.text) {
            EXPECT_EQ(d.message, nullptr);
            continue;
        }
        ASSERT_NE(d.message, nullptr);
        EXPECT_STREQ(d.message->skinFile, L"MessageBox2Wnd.xml");
        EXPECT_STREQ(d.message->caption, L"温馨提示");
        EXPECT_STREQ(d.message->text, c.text);
    }
}

// Nothing happens when no earlier installation was found, whatever runs. When one was found,
// installNew installs into the saved folder; otherwise a running product shows the running message
// and closes; otherwise the user is asked.
TEST(InstallChecksTest, ExistingInstallationStep) {
    struct Case {
        bool found;
        bool running;
        bool installNew;
        ExistingInstallStep step;
    };
    const Case cases[] = {
        {false, false, false, ExistingInstallStep::Nothing},
        {false, true, true, ExistingInstallStep::Nothing},
        {true, false, false, ExistingInstallStep::AskUser},
        {true, true, false, ExistingInstallStep::ShowRunningAndClose},
        // The product updating itself runs while it installs its successor: no dialog.
        {true, true, true, ExistingInstallStep::InstallIntoSaved},
        {true, false, true, ExistingInstallStep::InstallIntoSaved},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideExistingInstallStep(c.found, c.running, c.installNew), c.step)
            << c.found << c.running << c.installNew;
    }
}

// Only 0 and 1 select an action. Any other result, such as 2, a negative value or one past the
// last choice, falls back to Close.
TEST(InstallChecksTest, ExistingInstallationDialogAnswers) {
    EXPECT_EQ(ExistingInstallAnswerOf(0), ExistingInstallAnswer::InstallLatest);
    EXPECT_EQ(ExistingInstallAnswerOf(1), ExistingInstallAnswer::OpenProduct);
    EXPECT_EQ(ExistingInstallAnswerOf(2), ExistingInstallAnswer::Close);
    EXPECT_EQ(ExistingInstallAnswerOf(-1), ExistingInstallAnswer::Close);
    EXPECT_EQ(ExistingInstallAnswerOf(7), ExistingInstallAnswer::Close);
    EXPECT_STREQ(kExistingInstallSkin, L"InstalledPathTipWnd.xml");
}

}  // namespace
