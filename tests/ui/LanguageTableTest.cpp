/*
 * Tests ParseLanguageTable on its own, then ReadLanguageTable over the fixture skin archive. For
 * each entry, ParseLanguageTable takes the wording under one language tag and stores it by the
 * entry's id in a LanguageTexts map. It merges into whatever the map already holds. Broken JSON
 * leaves the map exactly as it was. A root that is no table counts as parsed but stores nothing.
 * ReadLanguageTable is expected to give index 0, no parse and no texts whenever the archive or its
 * table is absent.
 */
#include "ui/LanguageTable.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "duilib/SkinArchive.h"
#include "tests/duilib/SkinFixtureArchive.h"
#include "ui/LanguageArchive.h"
#include "utils/Utf8.h"

namespace {

// Three texts in French, German and Japanese; text 3 has no Japanese wording.
constexpr char kTable[] = R"([
  {"id": 1, "en-US": "Install now", "fr-FR": "Installer maintenant", "de-DE": "Jetzt installieren",
   "ja-JP": "今すぐインストール"},
  {"id": 2, "en-US": "Custom", "fr-FR": "Personnalisé", "de-DE": "Benutzerdefiniert", "ja-JP": "カスタム"},
  {"id": 3, "en-US": "Back", "fr-FR": "Retour", "de-DE": "Zurück"}
])";

// Starts from an empty map. EXPECT_TRUE rather than ASSERT records a refused table but still
// returns the map, so the caller's comparison reports as well; the message shows only the first 80
// bytes of the JSON.
LanguageTexts Parse(std::string_view json, std::wstring_view tag) {
    LanguageTexts texts;
    EXPECT_TRUE(ParseLanguageTable(json, tag, texts)) << json.substr(0, 80);
    return texts;
}

TEST(LanguageTableTest, ReadsTheWordingOfTheChosenLanguage) {
    EXPECT_EQ(Parse(kTable, L"fr-FR"),
              (LanguageTexts{{1, L"Installer maintenant"}, {2, L"Personnalisé"}, {3, L"Retour"}}));
    EXPECT_EQ(Parse(kTable, L"de-DE"),
              (LanguageTexts{{1, L"Jetzt installieren"}, {2, L"Benutzerdefiniert"}, {3, L"Zurück"}}));
}

// A missing tag does not drop the entry: every id is still stored, with an empty wording. So
// "ru-RU", which no entry has, yields three empty texts rather than an empty map.
TEST(LanguageTableTest, EntryWithoutTheLanguageGivesAnEmptyText) {
    EXPECT_EQ(Parse(kTable, L"ja-JP"),
              (LanguageTexts{{1, L"今すぐインストール"}, {2, L"カスタム"}, {3, L""}}));
    EXPECT_EQ(Parse(kTable, L"ru-RU"), (LanguageTexts{{1, L""}, {2, L""}, {3, L""}}));
}

// The first entry has no "id" member and lands at key 0. Id 4 appears twice, and the later "b"
// overwrites "a" because entries are stored in table order.
TEST(LanguageTableTest, EntryWithoutIdIsTextZeroAndLaterEntriesReplaceEarlierOnes) {
    EXPECT_EQ(
        Parse(R"([{"fr-FR": "sans numéro"}, {"id": 4, "fr-FR": "a"}, {"id": 4, "fr-FR": "b"}])", L"fr-FR"),
        (LanguageTexts{{0, L"sans numéro"}, {4, L"b"}}));
}

// The parse writes into the map it is given instead of clearing it. Id 3 is overwritten, while id
// 7, which the new table lacks, survives.
TEST(LanguageTableTest, KeepsTextsOfAnEarlierLanguageThatTheNewOneLacks) {
    LanguageTexts texts{{3, L"Back"}, {7, L"only in the earlier language"}};
    ASSERT_TRUE(ParseLanguageTable(R"([{"id": 3, "fr-FR": "Retour"}])", L"fr-FR", texts));
    EXPECT_EQ(texts, (LanguageTexts{{3, L"Retour"}, {7, L"only in the earlier language"}}));
}

TEST(LanguageTableTest, BrokenJsonLeavesTheTextsAlone) {
    // Each string must be refused. Several would yield an entry before the break (the unclosed
    // array, the missing comma), so an unchanged map shows nothing is written until the whole
    // table has been read.
    const std::string_view broken[] = {
        "",
        "   ",
        "[",
        "]",
        "{",
        R"([{"id": 1, "fr-FR": "Installer")",
        R"([{"id": 1, "fr-FR": "Installer"})",
        R"([{"id": 1 "fr-FR": "x"}])",
        R"([{id: 1}])",
        R"([{'id': 1}])",
        "\xFF\xFE[\0]",
        "language",
        "nul",
        "[1e]",
    };
    for (std::string_view json : broken) {
        // The map is reset to its preset on every pass, so one case's result cannot leak into the
        // next comparison.
        LanguageTexts texts{{1, L"skin's own"}};
        EXPECT_FALSE(ParseLanguageTable(json, L"fr-FR", texts)) << json;
        EXPECT_EQ(texts, (LanguageTexts{{1, L"skin's own"}})) << json;
    }
}

// The reader gives up on deep nesting by throwing; that must stay a broken table.
TEST(LanguageTableTest, NestingDeeperThanTheReaderAllowsIsBrokenNotACrash) {
    // 1001 sits just past the depth the agreement test probes. 200000 checks that refusing a very
    // deep table ends in a clean false return.
    for (const std::size_t depth : {std::size_t{1001}, std::size_t{200000}}) {
        const std::string open(depth, '['), close(depth, ']');
        // Three shapes are tried: brackets never closed, balanced brackets, and balanced brackets
        // nested as the value of an entry's "id". The map starts empty, so texts.empty() shows no
        // entry stored before the refusal.
        for (const std::string& json : {open, open + close, "[{\"id\":" + open + close + "}]"}) {
            LanguageTexts texts;
            EXPECT_FALSE(ParseLanguageTable(json, L"fr-FR", texts)) << depth;
            EXPECT_TRUE(texts.empty());
        }
    }
}

TEST(LanguageTableTest, RootsThatAreNoTableStoreNothing) {
    // These roots are a scalar, null, an empty container, or a string whose content looks like a
    // table. All return true yet leave the preset entry alone; the string root is not read a
    // second time as JSON.
    for (std::string_view json : {"null", "0", "true", "\"[{\\\"id\\\": 1}]\"", "[]", "{}", "-7.5"}) {
        LanguageTexts texts{{1, L"kept"}};
        EXPECT_TRUE(ParseLanguageTable(json, L"fr-FR", texts)) << json;
        EXPECT_EQ(texts, (LanguageTexts{{1, L"kept"}})) << json;
    }
}

TEST(LanguageTableTest, ObjectRootIsReadLikeAnArray) {
    // With an object root, each member's value is read as an entry. The member names "a" and "b"
    // play no part in the ids.
    EXPECT_EQ(Parse(R"({"a": {"id": 1, "fr-FR": "un"}, "b": {"id": 2, "fr-FR": "deux"}})", L"fr-FR"),
              (LanguageTexts{{1, L"un"}, {2, L"deux"}}));
}

// What the reader converts is taken as converted; entries it cannot convert are skipped,
// and the entries around them still count.
TEST(LanguageTableTest, EntriesOfOtherTypesAreConvertedOrSkipped) {
    // stored says whether the entry lands in the map; id and text matter only when it does. Each
    // case pins one conversion: 5.0 becomes id 5, true becomes 1, null becomes 0, and 2147483648
    // is refused because it does not fit an int.
    const struct {
        const char* entry;
        bool stored;
        int id;
        const wchar_t* text;
    } cases[] = {
        {R"({"id": 5, "fr-FR": 12})", true, 5, L"12"},
        {R"({"id": 5, "fr-FR": true})", true, 5, L"true"},
        {R"({"id": 5, "fr-FR": null})", true, 5, L""},
        {R"({"id": 5.0, "fr-FR": "x"})", true, 5, L"x"},
        {R"({"id": -3, "fr-FR": "x"})", true, -3, L"x"},
        {R"({"id": null, "fr-FR": "x"})", true, 0, L"x"},
        {R"({"id": true, "fr-FR": "x"})", true, 1, L"x"},
        {R"({"id": 2147483647, "fr-FR": "x"})", true, 2147483647, L"x"},
        {R"({"id": -2147483648, "fr-FR": "x"})", true, -2147483647 - 1, L"x"},
        {R"({"id": 2147483648, "fr-FR": "x"})", false, 0, nullptr},
        {R"({"id": 18446744073709551615, "fr-FR": "x"})", false, 0, nullptr},
        {R"({"id": 1e300, "fr-FR": "x"})", false, 0, nullptr},
        {R"({"id": "5", "fr-FR": "x"})", false, 0, nullptr},
        {R"({"id": [5], "fr-FR": "x"})", false, 0, nullptr},
        {R"({"id": {"n": 5}, "fr-FR": "x"})", false, 0, nullptr},
        {R"({"id": 5, "fr-FR": ["x"]})", false, 0, nullptr},
        {R"({"id": 5, "fr-FR": {"text": "x"}})", false, 0, nullptr},
        {R"(5)", false, 0, nullptr},
        {R"("text")", false, 0, nullptr},
        {R"(null)", false, 0, nullptr},
        {R"([{"id": 5, "fr-FR": "x"}])", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        // Each case is placed between entries 100 and 101. A skipped entry must still leave both
        // neighbours stored, which shows the skip does not end the table.
        const std::string json = std::string(R"([{"id": 100, "fr-FR": "before"}, )") + c.entry +
                                 R"(, {"id": 101, "fr-FR": "after"}])";
        LanguageTexts expected{{100, L"before"}, {101, L"after"}};
        // Only stored cases add their own key. For example, the id null case adds key 0 with L"x"
        // next to 100 and 101.
        if (c.stored)
            expected[c.id] = c.text;
        EXPECT_EQ(Parse(json, L"fr-FR"), expected) << c.entry;
    }
}

TEST(LanguageTableTest, TextsAreDecodedFromUtf8) {
    EXPECT_EQ(Parse(R"([{"id": 1, "zh-CN": "立即安装"}])", L"zh-CN"), (LanguageTexts{{1, L"立即安装"}}));
    EXPECT_EQ(Parse(R"([{"id": 1, "fr-FR": "\u00e9t\u00e9\n\"q\""}])", L"fr-FR"),
              (LanguageTexts{{1, L"été\n\"q\""}}));
    // A character beyond the basic plane, written directly and as an escaped surrogate pair.
    const std::wstring grin = Utils::DecodeUtf8("\xF0\x9F\x98\x80");
    // A raw four-byte UTF-8 character and its escaped surrogate pair must both decode to the same
    // string. The expected value comes from Utils::DecodeUtf8 rather than a wide literal, so the
    // check does not depend on how wide strings hold such a character.
    EXPECT_EQ(
        Parse("[{\"id\": 1, \"fr-FR\": \"\xF0\x9F\x98\x80\"}, {\"id\": 2, \"fr-FR\": \"\\ud83d\\ude00\"}]",
              L"fr-FR"),
        (LanguageTexts{{1, grin}, {2, grin}}));
    // Bytes that are no UTF-8 become replacement characters, not a lost table.
    EXPECT_EQ(Parse("[{\"id\": 1, \"fr-FR\": \"a\xC3(b\xFF\"}]", L"fr-FR"),
              (LanguageTexts{{1, L"a\xFFFD(b\xFFFD"}}));
}

TEST(LanguageTableTest, EscapedNullStaysInsideTheText) {
    // The expected value is built with an explicit length of 3, because L"a\0b" read as a C string
    // would stop after "a".
    EXPECT_EQ(Parse(R"([{"id": 1, "fr-FR": "a\u0000b"}])", L"fr-FR"),
              (LanguageTexts{{1, std::wstring(L"a\0b", 3)}}));
}

// Editors save UTF-8 with a byte-order mark; the table is still the table.
TEST(LanguageTableTest, ByteOrderMarkIsSkipped) {
    // The byte-order-mark prefix is followed by the full table. at(3) throws if the entry is
    // missing, so a mark that breaks the parse cannot pass silently.
    EXPECT_EQ(Parse(std::string("\xEF\xBB\xBF") + kTable, L"fr-FR").at(3), L"Retour");
}

TEST(LanguageTableTest, MemberNamesMatchTheTagExactly) {
    // Lower case, upper case and a trailing space each miss the tag. The entry is still stored,
    // with empty wording.
    EXPECT_EQ(Parse(R"([{"id": 1, "fr-fr": "lower", "FR-FR": "upper", "fr-FR ": "blank"}])", L"fr-FR"),
              (LanguageTexts{{1, L""}}));
}

// ---- the table in a skin archive

TEST(LanguageArchiveTest, WithoutArchiveOrTableTheSkinsTextsStayAndLanguageIsZero) {
    // Opens the fixture archive from memory. Each lookup below runs both with no archive (nullptr)
    // and with this archive.
    const auto archive =
        DuiLib::CSkinArchive::OpenMemory(TestFixtures::kSkinArchive, TestFixtures::kSkinArchiveSize);
    ASSERT_NE(archive, nullptr);
    const DuiLib::CSkinArchive* archives[] = {nullptr, archive.get()};
    for (const DuiLib::CSkinArchive* source : archives) {
        // These index and tag pairs each name no table to read. Every pair must report index 0, no
        // parse and an empty map, whichever source is used.
        for (const auto& [index, tag] : {std::pair{6, L""}, std::pair{0, L"ja-JP"}, std::pair{99, L"xx"}}) {
            const LanguageTableRead read = ReadLanguageTable(source, index, tag);
            EXPECT_EQ(read.index, 0) << index;
            EXPECT_FALSE(read.parsed);
            EXPECT_TRUE(read.texts.empty());
        }
    }
}

// The toolkit names its in-memory archive "membuffer"; that is no file to look for.
TEST(LanguageArchiveTest, InMemoryArchiveIsUsedWithoutLookingForAFile) {
    const auto archive =
        DuiLib::CSkinArchive::OpenMemory(TestFixtures::kSkinArchive, TestFixtures::kSkinArchiveSize);
    ASSERT_NE(archive, nullptr);
    // The five-argument overload takes an archive name and folder. It is checked with the
    // in-memory name plus an open archive, with empty names and no archive, and with a name and
    // folder that do not exist; each call must give index 0.
    EXPECT_EQ(ReadLanguageTable(kInMemoryArchiveName, L"", archive.get(), 6, L"").index, 0);
    EXPECT_EQ(ReadLanguageTable(L"", L"", nullptr, 6, L"").index, 0);
    EXPECT_EQ(ReadLanguageTable(L"no-such-archive.7z", L"no-such-folder/", nullptr, 6, L"").index, 0);
}

}  // namespace
