#pragma once
// What a finished (or starting) installation leaves behind for the product and for the
// next installer run: the registry values, the product's "set.ini" and the time stamp file
// of the usage statistics. The plan of profile writes is pure; the writing is Windows only
// (InstallationRecordsWin.cpp). Failures while writing are ignored: the product runs
// without these records, and an installation must not be reported as failed for them.

#include <string>
#include <vector>

namespace InstallationRecords {

inline constexpr wchar_t kSetIniName[] = L"set.ini";
inline constexpr wchar_t kAnalyticsIniSuffix[] = L"\\QXSensorsAnalytics.ini";
inline constexpr wchar_t kMakerDataFolderName[] = L"QuorvexData";
inline constexpr wchar_t kProductFolderName[] = L"Lumivane";

// One key to store in an INI file.
struct ProfileWrite {
    std::wstring file;
    std::wstring section;
    std::wstring key;
    std::wstring value;

    bool operator==(const ProfileWrite&) const = default;
};

// The file name with its extension of a full path (either slash separates).
std::wstring FileNameOf(const std::wstring& path);

// "<base>\QuorvexData\Lumivane".
std::wstring DataFolderUnder(const std::wstring& base);

// "%d-%02d-%02d %02d:%02d:%02d".
std::wstring FormatUpdateTime(int year, int month, int day, int hour, int minute, int second);

// The "set.ini" keys of section "Install". Nothing when installDir is empty: the profile
// functions would take a bare "set.ini" to mean one in the Windows folder.
std::vector<ProfileWrite> PlanSetIniRecords(const std::wstring& installDir,
                                            const std::wstring& installerFileName,
                                            const std::wstring& deviceId);

// The statistics records, written only once dataFolder exists.
std::vector<ProfileWrite> PlanAnalyticsRecords(const std::wstring& installDir, const std::wstring& dataFolder,
                                               const std::wstring& updateTime);

// ---- Windows

// "InstallPath" = installDir; then uninstEpPath (filled with installDir\uninst.ep when
// empty) as "UnInstallEp" when that file exists. Nothing is written for an empty
// installDir, which would otherwise name the root of the current drive. False when a
// value that should be written was not.
bool SaveInstallationToRegistry(const std::wstring& installDir, std::wstring& uninstEpPath);

// APPDATA (at most 260 characters) or, when it cannot be read, the shared documents folder.
std::wstring DataFolderBase();

// Writes "set.ini" in installDir with a fresh device id and, when the per-user data folder
// can be made, the statistics time stamp file. Returns the writes that were attempted, so
// that a caller can log them; their outcome is not looked at.
std::vector<ProfileWrite> WriteInstallationRecords(const std::wstring& installDir);

}  // namespace InstallationRecords
