/*
 * Tests the language list helpers, none of which touch a skin or the disk. They convert between
 * list index and tag, map a Windows display language id to a list index, and choose the start
 * index from the command line. They also resolve a tag and index pair and produce the tag that
 * reaches the package's command line. The list holds fifteen tags in a fixed order, and index 0 is
 * the fallback wherever a result must name a real language.
 */
#include "ui/LanguageList.h"

#include "install/InstallCommandLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The expected tags in list order, so each tag's position is its index.
const std::vector<std::wstring> kAllTags = {L"en-US", L"zh-CN", L"zh-TW", L"id-ID", L"tr-TR",
                                            L"de-DE", L"fr-FR", L"es-ES", L"pt-PT", L"ja-JP",
                                            L"ko-KR", L"pl-PL", L"nl-NL", L"it-IT", L"ru-RU"};

TEST(LanguageListTest, TagsAndIndexesConvertBothWaysInListOrder) {
    ASSERT_EQ(static_cast<int>(kAllTags.size()), kLanguageCount);
    for (int index = 0; index < kLanguageCount; ++index) {
        EXPECT_EQ(LanguageTag(index), kAllTags[static_cast<std::size_t>(index)]) << index;
        EXPECT_EQ(FindLanguageTag(kAllTags[static_cast<std::size_t>(index)]), index) << index;
    }
}

TEST(LanguageListTest, IndexesOutsideTheListHaveNoTag) {
    // Both ends of int and the first two indexes past the fifteen entries; each must give an empty
    // tag.
    for (int index : {-2147483647 - 1, -1, 15, 16, 2147483647})
        EXPECT_TRUE(LanguageTag(index).empty()) << index;
}

TEST(LanguageListTest, TagLookupIsExactAndCaseSensitive) {
    // Only exact matches count: different case, separators, surrounding spaces, prefixes and
    // longer tags all miss and give -1.
    for (const wchar_t* tag :
         {L"", L"en-us", L"EN-US", L"en_US", L"en", L"en-US ", L" en-US", L"fr-FR\n", L"zh-Hans", L"de-DE-x"})
        EXPECT_EQ(FindLanguageTag(tag), -1) << std::wstring(tag).size();
    // A tag with a null inside is not the tag before the null.
    EXPECT_EQ(FindLanguageTag(std::wstring_view(L"ja-JP\0x", 7)), -1);
}

// Several ids may share a language: Spanish 1034, 3082, 2058 and 20490 all give 7, and Dutch 1043
// and 2067 give 12; ids that are not listed, such as 2057 or 65535, give 0.
TEST(LanguageListTest, DisplayLanguagesMapToTheirListPosition) {
    const struct {
        uint16_t id;
        int index;
    } cases[] = {{1033, 0},
                 {1028, 2},
                 {1057, 3},
                 {1055, 4},
                 {1031, 5},
                 {1036, 6},
                 {1034, 7},
                 {3082, 7},
                 {2058, 7},
                 {20490, 7},
                 {1046, 8},
                 {1041, 9},
                 {1042, 10},
                 {1045, 11},
                 {1043, 12},
                 {2067, 12},
                 {1040, 13},
                 {1049, 14},
                 // Chinese (PRC) is not listed and falls back to English like any other.
                 {2052, 0},
                 {0, 0},
                 {2057, 0},
                 {3076, 0},
                 {2070, 0},
                 {65535, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIndexForDisplayLanguage(c.id), c.index) << c.id;
}

TEST(LanguageListTest, EverySpanishVariantIsSpanish) {
    // The loop steps by 1024, the distance between sublanguage variants of one primary language in
    // a Windows language id, so it runs through the twenty ids from 1034 to 20490.
    for (uint16_t id = 1034; id <= 20490; id = static_cast<uint16_t>(id + 1024))
        EXPECT_EQ(LanguageIndexForDisplayLanguage(id), 7) << id;
}

// Any settings index other than kNoLanguageChosen passes through unchanged, even out of range or
// negative; only the not-chosen value looks at the display language.
TEST(LanguageListTest, CommandLineChoiceWinsOverTheDisplayLanguage) {
    const struct {
        int32_t settingsIndex;
        uint16_t displayLanguage;
        int index;
    } cases[] = {
        {kNoLanguageChosen, 1031, 5},  // German Windows, nothing chosen
        {kNoLanguageChosen, 2052, 0},  // Chinese (PRC) Windows gets English
        {6, 1031, 6},                  // "-language=6"
        {0, 1041, 0},                  // "-language" with text that is no number
        {99, 1031, 99},                // out of range: the table loader decides
        {-5, 1031, -5},                // only -1 means "not chosen"
    };
    for (const auto& c : cases)
        EXPECT_EQ(InitialLanguageIndex(c.settingsIndex, c.displayLanguage), c.index)
            << c.settingsIndex << " " << c.displayLanguage;
}

// A known tag overrides the index; an unknown or mis-cased tag leaves the index, which is kept
// only within 0 to 14 and otherwise becomes 0.
TEST(LanguageListTest, ResolvesTagFirstThenIndex) {
    const struct {
        int index;
        const wchar_t* tag;
        int resolved;
    } cases[] = {
        {6, L"", 6},
        {0, L"ja-JP", 9},
        {6, L"ja-JP", 9},
        {0, L"ru-RU", 14},
        {3, L"xx-XX", 3},
        {0, L"ja-jp", 0},
        {14, L"", 14},
        {15, L"", 0},
        {-1, L"", 0},
        {99, L"", 0},
        {-2147483647 - 1, L"", 0},
        // An unknown tag never leaves an index whose language does not exist.
        {99, L"xx-XX", 0},
        {-1, L"xx-XX", 0},
        {99, L"it-IT", 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveLanguageIndex(c.index, c.tag), c.resolved) << c.index << " " << c.tag;
}

// Without a list no tag is sent, whatever was selected; with a list, a selection outside 0 to 14
// falls back to en-US.
TEST(LanguageListTest, PackageGetsTheSelectedTagOrNothingWithoutAList) {
    const struct {
        bool hasList;
        int selected;
        const wchar_t* tag;
    } cases[] = {
        {false, 1, L""},      {false, -1, L""},     {true, 1, L"zh-CN"},
        {true, 9, L"ja-JP"},  {true, 0, L"en-US"},  {true, 14, L"ru-RU"},
        {true, -1, L"en-US"}, {true, 15, L"en-US"}, {true, 2147483647, L"en-US"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectedLanguageTag(c.hasList, c.selected), c.tag) << c.hasList << " " << c.selected;
}

// The tag reaches the package as its language switch, or no switch at all.
TEST(LanguageListTest, SelectedTagBecomesThePackagesLanguageSwitch) {
    const struct {
        bool hasList;
        int selected;
        const wchar_t* switchText;  // null: the command line has no language switch
    } cases[] = {
        {false, 9, nullptr}, {true, 9, L" -inslang=\"ja-JP\" "}, {true, -1, L" -inslang=\"en-US\" "}};
    // A minimal command for each case; the switch is looked for with its surrounding spaces and
    // the quoted tag, and an empty tag must leave no -inslang at all.
    for (const auto& c : cases) {
        InstallerCommand command;
        command.packageCommand = L"\"C:\\Apps\\__Package_Lumivane.exe\"";
        command.installDir = L"C:\\Apps";
        command.installLanguage = SelectedLanguageTag(c.hasList, c.selected);
        const std::wstring line = BuildInstallerCommandLine(command);
        if (c.switchText == nullptr)
            EXPECT_EQ(line.find(L"-inslang"), std::wstring::npos) << line.size();
        else
            EXPECT_NE(line.find(c.switchText), std::wstring::npos) << c.selected;
    }
}

}  // namespace
