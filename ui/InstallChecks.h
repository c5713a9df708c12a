#pragma once
// What the main window decides around an installation: whether an earlier copy is there,
// which folder it proposes, and whether an installation may start. The functions return
// decisions (which message to show, whether to close); the window shows the dialogs.
//
// The decisions themselves are pure and build everywhere; the functions marked "Windows"
// ask the registry, the file system and the process list (InstallChecksWin.cpp).

#include <cstdint>
#include <optional>
#include <string>

namespace Utils {
class HardDiskManager;
}

namespace InstallChecks {

inline constexpr wchar_t kProductExeName[] = L"lumivane.exe";
inline constexpr wchar_t kUninstallerCopyName[] = L"Lumivane_un_asa.exe";
inline constexpr wchar_t kUninstEpSuffix[] = L"\\uninst.ep";
inline constexpr wchar_t kProductFolderName[] = L"Lumivane";
inline constexpr wchar_t kAdminAppDataFolderName[] = L"Maravel";
inline constexpr wchar_t kExistingInstallSkin[] = L"InstalledPathTipWnd.xml";

// A message dialog as the window's ShowMessageBox takes it.
struct MessageText {
    const wchar_t* skinFile;
    const wchar_t* caption;
    const wchar_t* text;
};

inline constexpr MessageText kProgramRunningMessage = {
    L"MessageBox1Wnd.xml", L"温馨提示", L"安装程序检测到Vanelume\r\n正在运行，请退出程序后再安装"};
inline constexpr MessageText kInvalidPathMessage = {L"MessageBox2Wnd.xml", L"温馨提示", L"无效路径"};
inline constexpr MessageText kLowDiskSpaceMessage = {L"MessageBox2Wnd.xml", L"温馨提示",
                                                     L"当前磁盘剩余空间低于1GB，请修改安装路径"};

// Joins two path parts with one backslash, unless the first already ends with a slash or
// a backslash (or is empty), as the C library composes paths.
std::wstring JoinPath(const std::wstring& first, const std::wstring& second);

// What the registry said about an earlier installation.
struct SavedInstallation {
    std::wstring installPath;  // "InstallPath"
    std::wstring uninstEp;     // "UnInstallEp", or derived from installPath when not stored
};

// An empty "UnInstallEp" next to a known folder means the entry file in that folder.
SavedInstallation ResolveSavedInstallation(const std::wstring& installPathValue,
                                           const std::wstring& uninstEpValue);

// Everything the default folder depends on, gathered by GetDefaultInstallDir.
struct DefaultDirFacts {
    std::wstring savedInstallPath;
    bool savedUninstEpExists = false;
    bool userIsAdmin = false;
    bool processIsAdmin = false;
    std::optional<std::wstring> appData;          // APPDATA, when it could be read
    std::optional<std::wstring> programFilesX86;  // the 32-bit program files folder
    std::optional<std::wstring> programFiles;     // the native one, the fallback
};

// The saved folder while its uninstall entry is there; otherwise APPDATA\Maravel\Lumivane
// for an elevated administrator, else (32-bit) program files\Lumivane.
std::wstring ChooseDefaultInstallDir(const DefaultDirFacts& facts);

// The typed folder, unless the system found it to be the default folder itself (relative
// path "."): then the default, in its own spelling. No relative path means another folder.
std::wstring ChooseCustomInstallDir(const std::wstring& defaultDir, const std::wstring& typedDir,
                                    const std::optional<std::wstring>& relativePath);

// The installed product forbids removing the old version only with exactly "false".
bool IsOverrideValueDisabled(const std::wstring& isOverrideValue);

// "C:" of "C:\Program Files\Lumivane". A path without a drive letter (a share) has no
// drive part: its free space is measured at the folder itself, never at the current drive.
std::wstring FreeSpaceProbeOf(const std::wstring& dir);

inline constexpr uint64_t kRequiredFreeBytes = 1073741824ull;  // 1 GiB
bool HasEnoughFreeSpace(uint64_t freeBytesAvailable);

// Why StartInstall stops, if it does.
enum class StartRefusal { None, ProgramRunning, InvalidPath, LowDiskSpace };

struct StartDecision {
    StartRefusal refusal = StartRefusal::None;
    const MessageText* message = nullptr;  // what to show, null when the start goes on
    bool closeWindow = false;              // only the running-program cases close it

    bool Proceeds() const { return refusal == StartRefusal::None; }
};

// A running uninstaller copy or product blocks the start unless the product updates itself
// (installNew). A running uninstaller closes the window only over an earlier installation.
StartDecision DecideRunningCheck(bool uninstallerRunning, bool productRunning, bool installNew,
                                 bool previousInstallFound);

// folderReady: the folder exists (as a folder) after creating what was missing.
// freeBytes: empty when the drive could not be queried, which counts as no space.
StartDecision DecideFolderCheck(bool folderReady, std::optional<uint64_t> freeBytes);

// The step at the end of window initialisation.
enum class ExistingInstallStep {
    Nothing,              // no earlier installation
    ShowRunningAndClose,  // the product runs: kProgramRunningMessage, then close
    InstallIntoSaved,     // install-new mode: StartInstall(savedInstallPath, true, true)
    AskUser,              // show kExistingInstallSkin and act on ExistingInstallAnswerOf
};
ExistingInstallStep DecideExistingInstallStep(bool previousInstallFound, bool productRunning,
                                              bool installNew);

// The existing-installation dialog: 0 "安装最新版本", 1 "打开软件", 2 its close button.
enum class ExistingInstallAnswer { InstallLatest, OpenProduct, Close };
ExistingInstallAnswer ExistingInstallAnswerOf(int dialogResult);

// ---- Windows

// Reads "InstallPath" and "UnInstallEp"; missing values read as empty.
SavedInstallation ReadSavedInstallation();

// previousInstallFound: only a folder is an installation; a file of that name is not.
bool IsPreviousInstallation(const std::wstring& savedInstallPath);

// Fills the two administrator answers that the package installer receives as well.
std::wstring GetDefaultInstallDir(const SavedInstallation& saved, bool& userIsAdmin, bool& processIsAdmin);

// typedDir is the text of the folder edit.
std::wstring GetCustomInstallDir(const std::wstring& defaultDir, const std::wstring& typedDir);

// The relative path from one folder to another as the system computes it; empty when the
// system finds none or a path is too long for it to be asked safely.
std::optional<std::wstring> RelativeFolderPath(const std::wstring& from, const std::wstring& to);

// "IsOverride"="false" in the "set.ini" of dir, read only when dir is the saved folder.
bool IsOverrideDisabled(const std::wstring& savedInstallPath, const std::wstring& dir);

// Steps 1 and 2 of StartInstall: looks for "Lumivane_un_asa.exe" and "lumivane.exe".
StartDecision CheckRunningPrograms(bool installNew, bool previousInstallFound);

// Makes every missing level of dir and measures its drive. disk is the caller's local
// HardDiskManager, so that its counters can be logged or shown afterwards.
StartDecision PrepareInstallFolder(const std::wstring& dir, Utils::HardDiskManager& disk);

// The existing-installation step, looking for a running "lumivane.exe".
ExistingInstallStep CheckExistingInstallation(bool previousInstallFound, bool installNew);

// "打开软件": starts savedInstallPath\lumivane.exe with the verb "open" in that folder.
// exePath receives the program's path; false when the shell could not start it.
bool OpenInstalledProduct(const std::wstring& savedInstallPath, std::wstring& exePath);

}  // namespace InstallChecks
