/*
 * Performs the installation records on Windows. SaveInstallationToRegistry stores the install and
 * uninstaller paths. WriteInstallationRecords gathers the installer's own file name, a new device
 * id, the data folder and the local time, has the pure planners build the INI writes, and writes
 * them. The "set.ini" writes come first; the statistics writes follow only when a data folder
 * exists or can be created. Write results are not checked, and the list returned is what was
 * attempted.
 */
#include <windows.h>

#include <shlobj.h>

#include <clocale>
#include <vector>

#include "ui/InstallationRecords.h"
#include "utils/Folders.h"
#include "utils/Registry.h"
#include "utils/TextConversion.h"

namespace InstallationRecords {

namespace {

constexpr wchar_t kUninstEpSuffix[] = L"\\uninst.ep";

std::wstring OwnFileName() {
    // Long enough for any path the loader accepts, so the name is never cut.
    std::vector<wchar_t> path(32768);
    // A length equal to the buffer size means the name was truncated, so it is refused and the
    // installer name recorded is empty.
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return {};
    return FileNameOf(std::wstring(path.data(), length));
}

std::wstring LocalUpdateTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return FormatUpdateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

// Each write is attempted independently; one failing does not stop the rest.
void Write(const std::vector<ProfileWrite>& writes) {
    for (const ProfileWrite& write : writes) {
        ::WritePrivateProfileStringW(write.section.c_str(), write.key.c_str(), write.value.c_str(),
                                     write.file.c_str());
    }
}

}  // namespace

bool SaveInstallationToRegistry(const std::wstring& installDir, std::wstring& uninstEpPath) {
    if (installDir.empty())
        return false;
    // InstallPath is written first, and its outcome is carried in stored.
    bool stored = Utils::WriteRegString(Utils::kInstallPathValue, installDir);
    if (uninstEpPath.empty())
        uninstEpPath = installDir + kUninstEpSuffix;
    if (Utils::IsFile(uninstEpPath))
        stored = Utils::WriteRegString(Utils::kUnInstallEpValue, uninstEpPath) && stored;
    return stored;
}

std::wstring DataFolderBase() {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", value, MAX_PATH + 1);
    if (length != 0 && length <= MAX_PATH)
        return std::wstring(value, length);
    wchar_t documents[MAX_PATH + 1] = {};
    // Fallback when APPDATA is missing or longer than MAX_PATH.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents)))
        return {};
    return documents;
}

std::vector<ProfileWrite> WriteInstallationRecords(const std::wstring& installDir) {
    const std::wstring installerFileName = OwnFileName();
    // The installer has always switched the C run-time to this locale here, and what it
    // formats afterwards expects it; the profile writes below are wide and do not depend on it.
    std::setlocale(LC_ALL, "en_GB.UTF-8");
    // Each call makes a new GUID, so every installation records a fresh device id.
    std::vector<ProfileWrite> writes = PlanSetIniRecords(installDir, installerFileName, Utils::NewGuidText());
    Write(writes);
    // An empty plan means installDir was empty, so no statistics records are planned either.
    if (writes.empty())
        return writes;
    const std::wstring base = DataFolderBase();
    if (base.empty())
        return writes;
    const std::wstring dataFolder = DataFolderUnder(base);
    // Statistics records are written only into a folder that exists.
    if (!Utils::CreateDirectoryTree(dataFolder))
        return writes;
    const std::vector<ProfileWrite> analytics =
        PlanAnalyticsRecords(installDir, dataFolder, LocalUpdateTime());
    Write(analytics);
    writes.insert(writes.end(), analytics.begin(), analytics.end());
    return writes;
}

}  // namespace InstallationRecords
