// Language tables in real 7z skins (packed at build time beside this program, see
// tests/ui/LanguageFixtures.cmake), the skin this program really carries, and an installed
// copy's config.ini on disk.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "duilib/SkinArchive.h"
#include "duilib/SkinManagerUI.h"
#include "tests/support/TempFolder.h"
#include "ui/LanguageArchive.h"
#include "ui/LanguageList.h"
#include "ui/LanguageSelection.h"
#include "utils/TextConversion.h"

namespace {

using DuiLib::CSkinArchive;
using DuiLib::CSkinManagerUI;

std::wstring FixtureFolder() {
    return ExecutableFolder() + L"\\language-fixtures";
}

std::unique_ptr<CSkinArchive> OpenFixture(const wchar_t* skin) {
    return CSkinArchive::OpenFile(FixtureFolder() + L"\\" + skin + L".7z");
}

const LanguageTexts kFrench = {
    {9001, L"Installer maintenant"}, {9002, L"Installation personnalisée"}, {9003, L"Retour"}};
const LanguageTexts kJapanese = {{9001, L"今すぐインストール"}, {9002, L"カスタム"}, {9003, L""}};
const LanguageTexts kGerman = {
    {9001, L"Jetzt installieren"}, {9002, L"Benutzerdefiniert"}, {9003, L"Zurück"}};

TEST(LanguageSkinTest, TableInTheArchiveIsReadForTheResolvedLanguage) {
    const struct {
        const wchar_t* skin;
        int index;
        const wchar_t* tag;
        int applied;
        bool parsed;
        LanguageTexts texts;
    } cases[] = {
        // "-language=6" with a table that has French: French, and the index stays 6.
        {L"tables", 6, L"", 6, true, kFrench},
        {L"tables", 0, L"ja-JP", 9, true, kJapanese},
        {L"tables", 5, L"xx-XX", 5, true, kGerman},
        {L"tables", 99, L"", 0, true, {{9001, L"Install now"}, {9002, L"Custom install"}, {9003, L"Back"}}},
        // Broken JSON: nothing applied, the resolved language still reported.
        {L"broken", 6, L"", 6, false, {}},
        {L"broken", 0, L"ja-JP", 9, false, {}},
        // No table at the archive's root, an empty one, one past the size limit: language 0.
        {L"nested", 6, L"", 0, false, {}},
        {L"empty", 6, L"", 0, false, {}},
        {L"size4194305", 6, L"", 0, false, {}},
        {L"size4194304", 6, L"", 6, true, {{9001, L"Installer maintenant"}}},
    };
    for (const auto& c : cases) {
        const auto archive = OpenFixture(c.skin);
        ASSERT_NE(archive, nullptr) << Utils::ToNarrow(c.skin) << " was not packed beside the tests";
        const LanguageTableRead read = ReadLanguageTable(archive.get(), c.index, c.tag);
        EXPECT_EQ(read.index, c.applied) << Utils::ToNarrow(c.skin) << " " << c.index;
        EXPECT_EQ(read.parsed, c.parsed) << Utils::ToNarrow(c.skin) << " " << c.index;
        EXPECT_EQ(read.texts, c.texts) << Utils::ToNarrow(c.skin) << " " << c.index;
    }
}

TEST(LanguageSkinTest, ArchiveFileNamedByTheToolkitComesBeforeTheKeptOpenOne) {
    const auto keptOpen = OpenFixture(L"broken");
    ASSERT_NE(keptOpen, nullptr);
    const std::wstring folder = FixtureFolder() + L"\\";
    // The named archive has the table.
    EXPECT_EQ(ReadLanguageTable(L"tables.7z", folder, keptOpen.get(), 6, L"").texts, kFrench);
    // The named archive cannot be opened: the kept-open one (broken JSON) is used.
    const LanguageTableRead fallback = ReadLanguageTable(L"missing.7z", folder, keptOpen.get(), 6, L"");
    EXPECT_EQ(fallback.index, 6);
    EXPECT_FALSE(fallback.parsed);
}

// "membuffer" marks the archive opened from memory; a file of that name is never read.
TEST(LanguageSkinTest, InMemoryMarkerNeverReadsAFileOfThatName) {
    TempFolder folder;
    ASSERT_TRUE(
        ::CopyFileW((FixtureFolder() + L"\\tables.7z").c_str(), folder.Join(L"membuffer").c_str(), FALSE));
    const LanguageTableRead read =
        ReadLanguageTable(kInMemoryArchiveName, folder.Path() + L"\\", nullptr, 6, L"");
    EXPECT_EQ(read.index, 0);
    EXPECT_TRUE(read.texts.empty());
}

// ---- the skin this program carries (resource ZIPRES 147) has no language table

const void* OwnSkinResource(DWORD& size) {
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(147), L"ZIPRES");
    HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
    size = found ? ::SizeofResource(nullptr, found) : 0;
    return loaded ? ::LockResource(loaded) : nullptr;
}

TEST(LanguageSkinTest, ProgramsOwnSkinHasNoTableSoItsTextsStay) {
    DWORD size = 0;
    const void* bytes = OwnSkinResource(size);
    ASSERT_NE(bytes, nullptr);
    // The program opens its skin this way at its first window; once per process.
    ASSERT_TRUE(CSkinManagerUI::SetArchiveMemory(bytes, size));
    ASSERT_EQ(CSkinManagerUI::GetArchiveName(), kInMemoryArchiveName);
    CSkinManagerUI::AddMultiLanguageString(9001, L"skin's own");
    for (const auto& [index, tag] : {std::pair{6, L""}, std::pair{0, L"ja-JP"}, std::pair{-1, L""}}) {
        EXPECT_EQ(LoadLanguageTable(index, tag), 0) << index;
        ASSERT_NE(CSkinManagerUI::GetMultiLanguageString(9001), nullptr);
        EXPECT_EQ(*CSkinManagerUI::GetMultiLanguageString(9001), L"skin's own");
    }
}

TEST(LanguageSkinTest, AppliedTextsReachTheToolkitsTextTableAndOthersStay) {
    CSkinManagerUI::AddMultiLanguageString(9004, L"not in the table");
    const auto archive = OpenFixture(L"tables");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(ApplyLanguageTable(ReadLanguageTable(archive.get(), 6, L"")), 6);
    EXPECT_EQ(ApplyLanguageTable(ReadLanguageTable(archive.get(), 9, L"")), 9);
    const struct {
        int id;
        const wchar_t* text;
    } expected[] = {
        {9001, L"今すぐインストール"}, {9002, L"カスタム"}, {9003, L""}, {9004, L"not in the table"}};
    for (const auto& e : expected) {
        const std::wstring* text = CSkinManagerUI::GetMultiLanguageString(e.id);
        ASSERT_NE(text, nullptr) << e.id;
        EXPECT_EQ(*text, e.text) << e.id;
    }
}

// ---- the language of an installed copy

TEST(InstalledLanguageTest, ConfigFileGivesTheTagAndEnglishWhenItHasNone) {
    const struct {
        const char* bytes;
        const wchar_t* tag;
    } cases[] = {
        {"[Install]\r\nLanguage=ja-JP\r\n", L"ja-JP"},
        {"[Other]\r\nLanguage=ja-JP\r\n[Install]\r\nPath=C:\\x\r\n", L"en-US"},
        {"", L"en-US"},
        {"[install]\r\nlanguage=fr-FR\r\n", L"fr-FR"},
        {"[Install]\r\nLanguage=  de-DE  \r\n", L"de-DE"},
        {"[Install]\r\nLanguage=\r\n", L""},
        {"\xFF\xFE[\0I\0n\0s\0t\0a\0l\0l\0]\0\r\0\n\0L\0a\0n\0g\0u\0a\0g\0e\0=\0r\0u\0-\0R\0U\0\r\0\n\0",
         L"ru-RU"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::size_t length = c.bytes[0] == '\xFF'
                                       ? 2 + 2 * std::wstring_view(L"[Install]\r\nLanguage=ru-RU\r\n").size()
                                       : std::char_traits<char>::length(c.bytes);
        WriteBytes(folder.Join(L"config.ini"), std::string(c.bytes, length));
        EXPECT_EQ(ReadInstalledProductLanguage(folder.Path()), c.tag) << c.bytes;
        EXPECT_EQ(ReadInstalledProductLanguage(folder.Path() + L"\\"), c.tag) << c.bytes;
    }
}

TEST(InstalledLanguageTest, NoConfigFileGivesNoTag) {
    TempFolder folder;
    EXPECT_EQ(ReadInstalledProductLanguage(folder.Path()), L"");
    EXPECT_EQ(ReadInstalledProductLanguage(folder.Join(L"not-there")), L"");
    EXPECT_EQ(ReadInstalledProductLanguage(L""), L"");
    ASSERT_TRUE(::CreateDirectoryW(folder.Join(L"config.ini").c_str(), nullptr));
    EXPECT_EQ(ReadInstalledProductLanguage(folder.Path()), L"");
}

TEST(InstalledLanguageTest, OverlongValueIsCutToTheBuffer) {
    TempFolder folder;
    WriteBytes(folder.Join(L"config.ini"), "[Install]\r\nLanguage=" + std::string(5000, 'x') + "\r\n");
    EXPECT_EQ(ReadInstalledProductLanguage(folder.Path()), std::wstring(259, L'x'));
}

// An installed copy that says "ja-JP": Japanese is applied, index 9, whatever came before.
TEST(InstalledLanguageTest, InstalledCopysLanguageIsApplied) {
    TempFolder folder;
    WriteBytes(folder.Join(L"config.ini"), "[Install]\r\nLanguage=ja-JP\r\n");
    const auto archive = OpenFixture(L"tables");
    ASSERT_NE(archive, nullptr);
    const LanguageTableRead read =
        ReadLanguageTable(archive.get(), 0, ReadInstalledProductLanguage(folder.Path()));
    EXPECT_EQ(read.index, 9);
    EXPECT_EQ(read.texts, kJapanese);
    // Without config.ini the first language of the list is applied.
    TempFolder empty;
    EXPECT_EQ(ReadLanguageTable(archive.get(), 0, ReadInstalledProductLanguage(empty.Path())).texts.at(9001),
              L"Install now");
}

// The program's own skin has no table, so an installed copy's language changes nothing.
TEST(InstalledLanguageTest, WithTheProgramsSkinTheLanguageIsZero) {
    DWORD size = 0;
    const void* bytes = OwnSkinResource(size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_TRUE(CSkinManagerUI::SetArchiveMemory(bytes, size));
    TempFolder folder;
    WriteBytes(folder.Join(L"config.ini"), "[Install]\r\nLanguage=ja-JP\r\n");
    EXPECT_EQ(LanguageOfInstalledProduct(folder.Path()), 0);
}

TEST(StartupLanguageTest, ChosenIndexWinsElseTheDisplayLanguageDecides) {
    EXPECT_EQ(UserDisplayLanguage(), static_cast<uint16_t>(::GetUserDefaultUILanguage()));
    EXPECT_EQ(StartupLanguageIndex(6), 6);
    EXPECT_EQ(StartupLanguageIndex(0), 0);
    EXPECT_EQ(StartupLanguageIndex(kNoLanguageChosen),
              LanguageIndexForDisplayLanguage(UserDisplayLanguage()));
}

}  // namespace
