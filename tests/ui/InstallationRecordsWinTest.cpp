// The records of a finished installation, written into the real registry (HKCU of the test
// prefix) and real INI files; the per-user data folder is redirected through APPDATA.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/ui/InstallTestSupport.h"
#include "ui/InstallationRecords.h"
#include "utils/Registry.h"

namespace {

using namespace InstallationRecords;

bool IsHexOfCase(wchar_t c, bool upper) {
    if (c >= L'0' && c <= L'9')
        return true;
    // Digits pass in both cases; letters must be in the case that was asked for.
    return upper ? (c >= L'A' && c <= L'F') : (c >= L'a' && c <= L'f');
}

// 32 hex digits, the third group (digits 17 to 20) in lower case, all others upper.
bool IsDeviceId(const std::wstring& id) {
    if (id.size() != 32)
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        // Positions 12 to 15, counted from zero, must be lower-case hex; every other position must
        // be upper-case hex.
        if (!IsHexOfCase(id[i], i < 12 || i >= 16))
            return false;
    }
    return true;
}

// "YYYY-MM-DD hh:mm:ss".
bool IsUpdateTime(const std::wstring& text) {
    const std::wstring shape = L"dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        // Each d in the shape stands for any digit and every other character must match exactly,
        // so value ranges are not checked: 0000-00-00 00:00:00 passes.
        if (shape[i] == L'd' ? !std::iswdigit(text[i]) : text[i] != shape[i])
            return false;
    }
    return true;
}

TEST(RegistryRecordsTest, InstallPathAlwaysEntryFileOnlyWhenItExists) {
    // ScopedInstallerValues clears both registry values first and restores them after the test, so
    // the test starts with both missing.
    ScopedInstallerValues values;
    TempFolder temp;
    std::wstring uninstEpPath;
    // With an empty entry path the call fills in uninst.ep inside the folder but writes
    // UnInstallEp only once that file exists, which the next checks show.
    ASSERT_TRUE(SaveInstallationToRegistry(temp.Path(), uninstEpPath));
    EXPECT_EQ(uninstEpPath, temp.Path() + L"\\uninst.ep");
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kInstallPathValue), temp.Path());
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kUnInstallEpValue), std::nullopt);

    WriteBytes(uninstEpPath, "entry");
    // Now that uninst.ep exists on disk, the same call also records it under UnInstallEp.
    ASSERT_TRUE(SaveInstallationToRegistry(temp.Path(), uninstEpPath));
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kUnInstallEpValue), temp.Path() + L"\\uninst.ep");

    // The entry file the package reported wins over the one in the folder.
    const std::wstring reported = temp.Join(L"reported.ep");
    WriteBytes(reported, "entry");
    std::wstring reportedPath = reported;
    // A non-empty entry path is kept as given and recorded as it stands, rather than being
    // replaced by the folder's uninst.ep.
    ASSERT_TRUE(SaveInstallationToRegistry(temp.Path(), reportedPath));
    EXPECT_EQ(reportedPath, reported);
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kUnInstallEpValue), reported);
}

TEST(RegistryRecordsTest, EmptyFolderWritesNothing) {
    ScopedInstallerValues values;
    std::wstring uninstEpPath;
    // An empty folder makes the call fail, leaves the path empty and writes neither registry
    // value.
    EXPECT_FALSE(SaveInstallationToRegistry(L"", uninstEpPath));
    EXPECT_EQ(uninstEpPath, L"");
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kInstallPathValue), std::nullopt);
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kUnInstallEpValue), std::nullopt);
}

// Two temporary folders: one stands for the install folder holding set.ini, the other is put into
// APPDATA so the statistics file lands under it.
class InstallationFilesTest : public testing::Test {
protected:
    std::wstring SetIni() const { return installDir_.Path() + L"\\set.ini"; }
    std::wstring AnalyticsIni() const {
        return appData_.Path() + L"\\QuorvexData\\Lumivane\\QXSensorsAnalytics.ini";
    }

    TempFolder installDir_;
    TempFolder appData_;
};

TEST_F(InstallationFilesTest, SetIniAndTimeStampFile) {
    // The redirect lasts for the test body, and its destructor restores the previous APPDATA.
    const ScopedEnvironmentVariable redirect(L"APPDATA", appData_.Path());
    const std::vector<ProfileWrite> writes = WriteInstallationRecords(installDir_.Path());
    // Five writes: the three set.ini keys, the set.ini pointer to the statistics file, and that
    // file's time stamp.
    EXPECT_EQ(writes.size(), 5u);
    EXPECT_EQ(ProfileValue(SetIni(), L"Install", L"APPStore"), L"windows_tests.exe");
    EXPECT_EQ(ProfileValue(SetIni(), L"Install", L"AppName"), L"Lumivane");
    const std::wstring id = ProfileValue(SetIni(), L"Install", L"DeviceID");
    EXPECT_TRUE(IsDeviceId(id)) << id;
    EXPECT_EQ(ProfileValue(SetIni(), L"Install", L"QXSensorsAnalyticsIni"), AnalyticsIni());
    const std::wstring time = ProfileValue(AnalyticsIni(), L"Init", L"UpdateTime");
    EXPECT_TRUE(IsUpdateTime(time)) << time;
}

// DeviceID is generated anew on each call, while keys the call does not plan, such as
// Uninstall/IsOverride, survive because the profile functions replace only the named key.
TEST_F(InstallationFilesTest, EveryCallWritesAFreshDeviceId) {
    const ScopedEnvironmentVariable redirect(L"APPDATA", appData_.Path());
    WriteInstallationRecords(installDir_.Path());
    const std::wstring first = ProfileValue(SetIni(), L"Install", L"DeviceID");
    WriteInstallationRecords(installDir_.Path());
    const std::wstring second = ProfileValue(SetIni(), L"Install", L"DeviceID");
    EXPECT_TRUE(IsDeviceId(first)) << first;
    EXPECT_TRUE(IsDeviceId(second)) << second;
    EXPECT_NE(first, second);
    // Other keys of the product's file stay.
    ::WritePrivateProfileStringW(L"Uninstall", L"IsOverride", L"false", SetIni().c_str());
    WriteInstallationRecords(installDir_.Path());
    EXPECT_EQ(ProfileValue(SetIni(), L"Uninstall", L"IsOverride"), L"false");
}

// APPDATA names a file, so no data folder can be made there: only the three set.ini writes come
// back, the pointer key stays missing, and the file keeps its content.
TEST_F(InstallationFilesTest, UnwritableDataFolderLeavesOnlyTheInstallRecords) {
    const std::wstring file = appData_.Join(L"not-a-folder");
    WriteBytes(file, "x");
    const ScopedEnvironmentVariable redirect(L"APPDATA", file);
    const std::vector<ProfileWrite> writes = WriteInstallationRecords(installDir_.Path());
    EXPECT_EQ(writes.size(), 3u);
    EXPECT_EQ(ProfileValue(SetIni(), L"Install", L"AppName"), L"Lumivane");
    EXPECT_EQ(ProfileValue(SetIni(), L"Install", L"QXSensorsAnalyticsIni"), L"<missing>");
    EXPECT_EQ(ReadBytes(file), "x");
}

// An APPDATA longer than MAX_PATH makes DataFolderBase use the shared documents folder instead.
// The test notes what already existed there and removes only what it created.
TEST_F(InstallationFilesTest, OverlongAppDataFallsBackToSharedDocuments) {
    const ScopedEnvironmentVariable redirect(L"APPDATA", appData_.Path() + L"\\" + std::wstring(300, L'z'));
    wchar_t documents[MAX_PATH + 1] = {};
    ASSERT_TRUE(SUCCEEDED(
        ::SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents)));
    EXPECT_EQ(DataFolderBase(), documents);
    const std::wstring makerFolder = std::wstring(documents) + L"\\QuorvexData";
    const bool makerFolderWasThere = ::GetFileAttributesW(makerFolder.c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::wstring analytics = makerFolder + L"\\Lumivane\\QXSensorsAnalytics.ini";
    const bool analyticsWasThere = FileExists(analytics);

    WriteInstallationRecords(installDir_.Path());
    EXPECT_EQ(ProfileValue(SetIni(), L"Install", L"QXSensorsAnalyticsIni"), analytics);
    EXPECT_TRUE(IsUpdateTime(ProfileValue(analytics, L"Init", L"UpdateTime")));

    // Cleanup runs only after the checks and removes just the file and folders that were not there
    // before the call.
    if (!analyticsWasThere)
        ::DeleteFileW(analytics.c_str());
    if (!makerFolderWasThere) {
        ::RemoveDirectoryW((makerFolder + L"\\Lumivane").c_str());
        ::RemoveDirectoryW(makerFolder.c_str());
    }
}

// An empty install folder writes nothing: a bare set.ini would land in the Windows folder, so the
// check is that that file's existence is unchanged and that no data folder appears under APPDATA.
TEST_F(InstallationFilesTest, EmptyInstallFolderWritesNothingAnywhere) {
    const ScopedEnvironmentVariable redirect(L"APPDATA", appData_.Path());
    wchar_t windows[MAX_PATH + 1] = {};
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
    const std::wstring stray = std::wstring(windows) + L"\\set.ini";
    const bool strayWasThere = FileExists(stray);
    EXPECT_TRUE(WriteInstallationRecords(L"").empty());
    EXPECT_EQ(FileExists(stray), strayWasThere);
    EXPECT_FALSE(FileExists(appData_.Path() + L"\\QuorvexData"));
}

// The profile functions do not make folders: a vanished install folder gets no "set.ini",
// and the statistics file is still stamped.
TEST_F(InstallationFilesTest, MissingInstallFolderIsNotCreated) {
    const ScopedEnvironmentVariable redirect(L"APPDATA", appData_.Path());
    const std::wstring missing = installDir_.Join(L"gone");
    // Five writes are still returned for a folder that does not exist; the folder is not created,
    // yet the statistics file under APPDATA is stamped.
    EXPECT_EQ(WriteInstallationRecords(missing).size(), 5u);
    EXPECT_FALSE(FileExists(missing));
    EXPECT_TRUE(IsUpdateTime(ProfileValue(AnalyticsIni(), L"Init", L"UpdateTime")));
}

}  // namespace
