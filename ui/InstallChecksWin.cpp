/*
 * Windows side of the installer's start checks: each function reads the live system (registry
 * values, environment, shell folders, running processes, the installed "set.ini") and passes those
 * facts to the matching pure decision function from InstallChecks.h, which makes the actual
 * choice. ReadSavedInstallation supplies the saved paths that GetDefaultInstallDir and
 * IsOverrideDisabled take. RelativeFolderPath is shared by the custom-folder choice and the
 * override check. No state is kept between calls.
 */
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "ui/InstallChecks.h"
#include "utils/Folders.h"
#include "utils/HardDiskManager.h"
#include "utils/ProcessHelpers.h"
#include "utils/Registry.h"

namespace InstallChecks {

namespace {

// The read's outcome and the value type are dropped; callers see only the text.
std::wstring ReadValue(const wchar_t* name) {
    unsigned long type = 0;
    std::wstring text;
    Utils::ReadRegString(name, type, text);
    return text;
}

// A longer value than the fixed paths of the shell can hold is treated as unreadable.
std::optional<std::wstring> EnvironmentPath(const wchar_t* name) {
    wchar_t value[MAX_PATH + 1] = {};
    // The call returns the needed size, null included, when the buffer is too small. A
    // 300-character value therefore reports 301, which exceeds MAX_PATH and is refused. A missing
    // or empty variable reports 0.
    const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return std::nullopt;
    return std::wstring(value, length);
}

std::optional<std::wstring> ShellFolder(int folderId) {
    wchar_t path[MAX_PATH + 1] = {};
    // An empty result counts as missing even when the call succeeds.
    if (FAILED(::SHGetFolderPathW(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, path)) || !path[0])
        return std::nullopt;
    return std::wstring(path);
}

bool IsRunning(const wchar_t* exeName) {
    // A nonzero process id means at least one process with that name was found.
    return Utils::FindProcessByName(exeName) != 0;
}

}  // namespace

// Both registry values are read on every call; resolving them is left to the pure side.
SavedInstallation ReadSavedInstallation() {
    return ResolveSavedInstallation(ReadValue(Utils::kInstallPathValue), ReadValue(Utils::kUnInstallEpValue));
}

bool IsPreviousInstallation(const std::wstring& savedInstallPath) {
    return Utils::IsFolder(savedInstallPath);
}

std::wstring GetDefaultInstallDir(const SavedInstallation& saved, bool& userIsAdmin, bool& processIsAdmin) {
    std::wstring consoleUser;
    // Short-circuit: when the console user's name cannot be read, the user counts as non-admin
    // without asking further.
    userIsAdmin = Utils::GetConsoleUserName(consoleUser) && Utils::IsUserAdmin(consoleUser);
    processIsAdmin = Utils::IsProcessAdmin();
    DefaultDirFacts facts;
    facts.savedInstallPath = saved.installPath;
    // Only the existence of the saved uninstaller file matters to the choice, not its contents.
    facts.savedUninstEpExists = Utils::IsFile(saved.uninstEp);
    facts.userIsAdmin = userIsAdmin;
    facts.processIsAdmin = processIsAdmin;
    facts.appData = EnvironmentPath(L"APPDATA");
    facts.programFilesX86 = ShellFolder(CSIDL_PROGRAM_FILESX86);
    facts.programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
    return ChooseDefaultInstallDir(facts);
}

std::optional<std::wstring> RelativeFolderPath(const std::wstring& from, const std::wstring& to) {
    // The system writes into a MAX_PATH buffer and reads its inputs as MAX_PATH paths.
    if (from.empty() || to.empty() || from.size() >= MAX_PATH || to.size() >= MAX_PATH)
        return std::nullopt;
    // Both paths are treated as directories. The call fails when they share no root (for example
    // two drives), and the check below relies on "." for the same folder.
    wchar_t relative[MAX_PATH] = {};
    if (!::PathRelativePathToW(relative, from.c_str(), FILE_ATTRIBUTE_DIRECTORY, to.c_str(),
                               FILE_ATTRIBUTE_DIRECTORY)) {
        return std::nullopt;
    }
    return std::wstring(relative);
}

std::wstring GetCustomInstallDir(const std::wstring& defaultDir, const std::wstring& typedDir) {
    // The relative path is nullopt when the two folders are unrelated or too long, and the pure
    // side decides what that means.
    return ChooseCustomInstallDir(defaultDir, typedDir, RelativeFolderPath(defaultDir, typedDir));
}

bool IsOverrideDisabled(const std::wstring& savedInstallPath, const std::wstring& dir) {
    const std::optional<std::wstring> relative = RelativeFolderPath(savedInstallPath, dir);
    // The INI is consulted only when dir is the saved installation folder itself.
    if (!relative || *relative != L".")
        return false;
    // A missing file or key yields the default "true". Longer values are cut to 19 characters by
    // the 20-character buffer.
    wchar_t value[20] = {};
    ::GetPrivateProfileStringW(L"Uninstall", L"IsOverride", L"true", value, 20,
                               JoinPath(dir, L"set.ini").c_str());
    return IsOverrideValueDisabled(value);
}

StartDecision CheckRunningPrograms(bool installNew, bool previousInstallFound) {
    // A fresh installation skips the process search and gets a default-constructed decision.
    if (installNew)
        return {};
    // The uninstaller copy is checked as well as the product, since either running blocks a
    // replacement.
    return DecideRunningCheck(IsRunning(kUninstallerCopyName), IsRunning(kProductExeName), installNew,
                              previousInstallFound);
}

StartDecision PrepareInstallFolder(const std::wstring& dir, Utils::HardDiskManager& disk) {
    // A file of that name "exists" for the tree walk, but nothing can be installed into it.
    const bool folderReady = !dir.empty() && Utils::CreateDirectoryTree(dir) && Utils::IsFolder(dir);
    // An empty dir is refused before any folder is created.
    if (!folderReady)
        return DecideFolderCheck(false, std::nullopt);
    std::optional<uint64_t> freeBytes;
    // When the free-space probe fails, nullopt is passed, and DecideFolderCheck chooses how to
    // treat unknown space.
    if (disk.CheckFreeSpace(FreeSpaceProbeOf(dir)))
        freeBytes = disk.freeBytesAvailable;
    return DecideFolderCheck(true, freeBytes);
}

ExistingInstallStep CheckExistingInstallation(bool previousInstallFound, bool installNew) {
    // Short-circuit keeps the process search to the case where an old installation would be
    // touched.
    const bool productRunning = previousInstallFound && !installNew && IsRunning(kProductExeName);
    return DecideExistingInstallStep(previousInstallFound, productRunning, installNew);
}

bool OpenInstalledProduct(const std::wstring& savedInstallPath, std::wstring& exePath) {
    // exePath is filled before launching so the caller can name it even when starting fails.
    exePath = JoinPath(savedInstallPath, kProductExeName);
    // The install folder is the working directory, so the product finds its files relative to it.
    const HINSTANCE started =
        ::ShellExecuteW(nullptr, L"open", exePath.c_str(), nullptr, savedInstallPath.c_str(), SW_SHOWNORMAL);
    // The shell reports success as a value above 32.
    return reinterpret_cast<INT_PTR>(started) > 32;
}

}  // namespace InstallChecks
