/*
 * Plans the records an installation leaves behind, as lists of INI writes and formatted strings,
 * without touching the system. The Windows side fills in the installer name, device id, data
 * folder and time, then performs the writes.
 */
#include "ui/InstallationRecords.h"

#include "ui/InstallChecks.h"
#include "utils/WideFormat.h"

namespace InstallationRecords {

using InstallChecks::JoinPath;

std::wstring FileNameOf(const std::wstring& path) {
    // No separator gives the whole path back. "C:\dl\setup.exe" gives "setup.exe".
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring DataFolderUnder(const std::wstring& base) {
    return JoinPath(JoinPath(base, kMakerDataFolderName), kProductFolderName);
}

std::wstring FormatUpdateTime(int year, int month, int day, int hour, int minute, int second) {
    // If formatting fails, an empty time stamp is recorded rather than an error.
    return Utils::FormatWide(L"%d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second)
        .value_or(std::wstring());
}

std::vector<ProfileWrite> PlanSetIniRecords(const std::wstring& installDir,
                                            const std::wstring& installerFileName,
                                            const std::wstring& deviceId) {
    if (installDir.empty())
        return {};
    const std::wstring setIni = JoinPath(installDir, kSetIniName);
    // All three keys go to one file and are written in this order.
    return {{setIni, L"Install", L"APPStore", installerFileName},
            {setIni, L"Install", L"AppName", L"Lumivane"},
            {setIni, L"Install", L"DeviceID", deviceId}};
}

std::vector<ProfileWrite> PlanAnalyticsRecords(const std::wstring& installDir, const std::wstring& dataFolder,
                                               const std::wstring& updateTime) {
    if (installDir.empty() || dataFolder.empty())
        return {};
    // The suffix begins with a backslash, so it is appended directly instead of through JoinPath.
    const std::wstring analyticsIni = dataFolder + kAnalyticsIniSuffix;
    return {{JoinPath(installDir, kSetIniName), L"Install", L"QXSensorsAnalyticsIni", analyticsIni},
            {analyticsIni, L"Init", L"UpdateTime", updateTime}};
}

}  // namespace InstallationRecords
