/*
 * Tests the pure planning helpers of InstallationRecords, which only build paths, texts and lists
 * of ProfileWrite and touch no disk. They cover the installer's file name, the per-user data
 * folder, the update time text, and the INI writes for set.ini in the install folder and for the
 * statistics file. An empty folder on either side yields an empty plan.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/InstallationRecords.h"

namespace {

using namespace InstallationRecords;

// FileNameOf keeps what follows the last backslash or forward slash; a trailing separator or an
// empty path gives an empty name.
TEST(InstallationRecordsTest, InstallerFileNameKeepsItsExtension) {
    EXPECT_EQ(FileNameOf(L"C:\\Users\\ann\\Downloads\\VanelumeSetup_1.7.9.exe"), L"VanelumeSetup_1.7.9.exe");
    EXPECT_EQ(FileNameOf(L"C:/dl/setup.exe"), L"setup.exe");
    EXPECT_EQ(FileNameOf(L"setup.exe"), L"setup.exe");
    EXPECT_EQ(FileNameOf(L"C:\\dl\\"), L"");
    EXPECT_EQ(FileNameOf(L""), L"");
}

// DataFolderUnder appends the maker folder, then the product folder; a base that already ends in a
// backslash does not get a second one.
TEST(InstallationRecordsTest, DataFolderIsMakerThenProduct) {
    EXPECT_EQ(DataFolderUnder(L"C:\\Users\\ann\\AppData\\Roaming"),
              L"C:\\Users\\ann\\AppData\\Roaming\\QuorvexData\\Lumivane");
    EXPECT_EQ(DataFolderUnder(L"C:\\Users\\Public\\Documents\\"),
              L"C:\\Users\\Public\\Documents\\QuorvexData\\Lumivane");
}

// Month, day, hour, minute and second get two digits each, so 3 becomes 03 and 5 becomes 05, while
// a three-digit year such as 999 stays unpadded.
TEST(InstallationRecordsTest, UpdateTimePadsAllButTheYear) {
    EXPECT_EQ(FormatUpdateTime(2026, 3, 7, 9, 5, 1), L"2026-03-07 09:05:01");
    EXPECT_EQ(FormatUpdateTime(2026, 12, 31, 23, 59, 59), L"2026-12-31 23:59:59");
    EXPECT_EQ(FormatUpdateTime(999, 1, 1, 0, 0, 0), L"999-01-01 00:00:00");
}

TEST(InstallationRecordsTest, SetIniGetsTheInstallSection) {
    const std::vector<ProfileWrite> writes =
        PlanSetIniRecords(L"D:\\Apps\\Lumivane", L"VanelumeSetup.exe", L"0123456789ABCDEF0123456789ABCDEF");
    const std::wstring setIni = L"D:\\Apps\\Lumivane\\set.ini";
    // Three keys of the Install section in this order, all in set.ini directly under the install
    // folder; the device id is copied through unchanged.
    const std::vector<ProfileWrite> expected = {
        {setIni, L"Install", L"APPStore", L"VanelumeSetup.exe"},
        {setIni, L"Install", L"AppName", L"Lumivane"},
        {setIni, L"Install", L"DeviceID", L"0123456789ABCDEF0123456789ABCDEF"},
    };
    EXPECT_EQ(writes, expected);
    // A root folder that ends in its own backslash still gets exactly one separator before
    // set.ini.
    EXPECT_EQ(PlanSetIniRecords(L"D:\\", L"s.exe", L"id").front().file, L"D:\\set.ini");
}

TEST(InstallationRecordsTest, StatisticsRecordsPointAtTheTimeStampFile) {
    const std::wstring data = L"C:\\Roaming\\QuorvexData\\Lumivane";
    const std::vector<ProfileWrite> writes =
        PlanAnalyticsRecords(L"D:\\Apps\\Lumivane", data, L"2026-03-07 09:05:01");
    // Two writes: set.ini points at the statistics file inside the data folder, and that file's
    // Init section gets the update time.
    const std::vector<ProfileWrite> expected = {
        {L"D:\\Apps\\Lumivane\\set.ini", L"Install", L"QXSensorsAnalyticsIni",
         data + L"\\QXSensorsAnalytics.ini"},
        {data + L"\\QXSensorsAnalytics.ini", L"Init", L"UpdateTime", L"2026-03-07 09:05:01"},
    };
    EXPECT_EQ(writes, expected);
}

// A bare "set.ini" would be taken by the profile functions as one in the Windows folder.
TEST(InstallationRecordsTest, EmptyFoldersPlanNothing) {
    EXPECT_TRUE(PlanSetIniRecords(L"", L"s.exe", L"id").empty());
    EXPECT_TRUE(PlanAnalyticsRecords(L"", L"C:\\data", L"t").empty());
    // Either folder being empty cancels the whole statistics plan, not only the write that uses
    // that folder.
    EXPECT_TRUE(PlanAnalyticsRecords(L"D:\\x", L"", L"t").empty());
}

}  // namespace
