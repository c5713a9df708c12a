/*
 * Implements the pure install decisions: joining paths, deriving the uninstall entry path,
 * choosing the default and custom folders, testing free space, and the order in which running
 * programs, folder state and an earlier installation refuse or steer a start. Each function
 * depends only on its arguments and touches no system state.
 */
#include "ui/InstallChecks.h"

namespace InstallChecks {

std::wstring JoinPath(const std::wstring& first, const std::wstring& second) {
    // For example "C:\" + "x" gives "C:\x", "C:\Apps" + "x" gives "C:\Apps\x", and an empty first
    // part gives the second alone.
    if (first.empty() || first.back() == L'\\' || first.back() == L'/')
        return first + second;
    return first + L'\\' + second;
}

SavedInstallation ResolveSavedInstallation(const std::wstring& installPathValue,
                                           const std::wstring& uninstEpValue) {
    SavedInstallation saved{installPathValue, uninstEpValue};
    if (saved.uninstEp.empty() && !saved.installPath.empty())
        saved.uninstEp = saved.installPath + kUninstEpSuffix;
    return saved;
}

std::wstring ChooseDefaultInstallDir(const DefaultDirFacts& facts) {
    if (!facts.savedInstallPath.empty() && facts.savedUninstEpExists)
        return facts.savedInstallPath;
    std::wstring base;
    // The APPDATA base needs both administrator answers and a readable APPDATA. If no folder is
    // known at all, base stays empty and the result is the bare product folder name.
    if (facts.userIsAdmin && facts.processIsAdmin && facts.appData)
        base = JoinPath(*facts.appData, kAdminAppDataFolderName);
    else if (facts.programFilesX86)
        base = *facts.programFilesX86;
    else if (facts.programFiles)
        base = *facts.programFiles;
    return JoinPath(base, kProductFolderName);
}

std::wstring ChooseCustomInstallDir(const std::wstring& defaultDir, const std::wstring& typedDir,
                                    const std::optional<std::wstring>& relativePath) {
    return relativePath && *relativePath == L"." ? defaultDir : typedDir;
}

bool IsOverrideValueDisabled(const std::wstring& isOverrideValue) {
    // Exact and case-sensitive: "False" or " false" do not disable.
    return isOverrideValue == L"false";
}

std::wstring FreeSpaceProbeOf(const std::wstring& dir) {
    const bool hasDriveLetter = dir.size() >= 2 && dir[1] == L':' &&
                                ((dir[0] >= L'A' && dir[0] <= L'Z') || (dir[0] >= L'a' && dir[0] <= L'z'));
    // For example "c:\x" gives "c:". A share path such as "\\host\s" is returned whole.
    return hasDriveLetter ? dir.substr(0, 2) : dir;
}

bool HasEnoughFreeSpace(uint64_t freeBytesAvailable) {
    // Equivalent to freeBytesAvailable >= 1 GiB, so exactly 1073741824 bytes passes.
    return static_cast<double>(freeBytesAvailable) / static_cast<double>(kRequiredFreeBytes) >= 1.0;
}

StartDecision DecideRunningCheck(bool uninstallerRunning, bool productRunning, bool installNew,
                                 bool previousInstallFound) {
    // Install-new mode skips both process checks. Otherwise the uninstaller copy is tested before
    // the product.
    if (installNew)
        return {};
    if (uninstallerRunning)
        return {StartRefusal::ProgramRunning, &kProgramRunningMessage, previousInstallFound};
    if (productRunning)
        return {StartRefusal::ProgramRunning, &kProgramRunningMessage, true};
    return {};
}

StartDecision DecideFolderCheck(bool folderReady, std::optional<uint64_t> freeBytes) {
    if (!folderReady)
        return {StartRefusal::InvalidPath, &kInvalidPathMessage, false};
    // An unknown free-space figure counts as zero and is refused as low disk space, never as an
    // invalid path.
    if (!HasEnoughFreeSpace(freeBytes.value_or(0)))
        return {StartRefusal::LowDiskSpace, &kLowDiskSpaceMessage, false};
    return {};
}

ExistingInstallStep DecideExistingInstallStep(bool previousInstallFound, bool productRunning,
                                              bool installNew) {
    if (!previousInstallFound)
        return ExistingInstallStep::Nothing;
    // Install-new wins over a running product, so the product is never reported as running in that
    // mode.
    if (installNew)
        return ExistingInstallStep::InstallIntoSaved;
    if (productRunning)
        return ExistingInstallStep::ShowRunningAndClose;
    return ExistingInstallStep::AskUser;
}

ExistingInstallAnswer ExistingInstallAnswerOf(int dialogResult) {
    switch (dialogResult) {
        case 0:
            return ExistingInstallAnswer::InstallLatest;
        case 1:
            return ExistingInstallAnswer::OpenProduct;
        // Any other result, including negative or unexpected values, is treated as closing the
        // dialog.
        default:
            return ExistingInstallAnswer::Close;
    }
}

}  // namespace InstallChecks
