/*
 * Checks the wide-string helpers against exact expected results: trimming, replacing, prefix
 * tests, GUID and decimal text, code-page conversion and case-insensitive comparison. Most tests
 * feed fixed inputs. NewGuidText gives different output on each call, so its test checks the
 * shape, which must match the layout FormatGuidText shows (a lower-case third group), and checks
 * that two calls differ.
 */
#include "utils/StringUtils.h"

#include <gtest/gtest.h>

#include "utils/TextConversion.h"

namespace {

TEST(TrimTest, RemovesCWhitespaceOnly) {
    EXPECT_EQ(Utils::Trim(L" \t \t  "), L"");
    EXPECT_EQ(Utils::Trim(L"\r\n Progress=0.5 \v\f"), L"Progress=0.5");
    EXPECT_EQ(Utils::TrimLeft(L"  a b  "), L"a b  ");
    EXPECT_EQ(Utils::TrimRight(L"  a b  "), L"  a b");
    // An ideographic space is above 255 and so is no whitespace.
    EXPECT_EQ(Utils::Trim(L"x\u3000"), L"x\u3000");
    // U+00A0 is below 256 and is kept as well, so only the ASCII whitespace characters seen above
    // (space, tab, CR, LF, VT, FF) are removed.
    EXPECT_EQ(Utils::Trim(L"\u00a0x"), L"\u00a0x");
    EXPECT_EQ(Utils::Trim(L""), L"");
}

TEST(ReplaceAllTest, ReplacesEveryOccurrence) {
    EXPECT_EQ(Utils::ReplaceAll(L"http://h/${ROUTE}/a/${ROUTE}/b", L"${ROUTE}", L"download_silent"),
              L"http://h/download_silent/a/download_silent/b");
    EXPECT_EQ(Utils::ReplaceAll(L"res\\mainWnd\\bg.png", L"\\", L"/"), L"res/mainWnd/bg.png");
    // With no match the text comes back unchanged.
    EXPECT_EQ(Utils::ReplaceAll(L"no placeholder", L"${ROUTE}", L"x"), L"no placeholder");
}

TEST(ReplaceAllTest, EndsOnDegenerateInput) {
    // An empty pattern leaves the text as it is, instead of matching at every position, so the
    // call ends.
    EXPECT_EQ(Utils::ReplaceAll(L"abc", L"", L"x"), L"abc");
    // A replacement that contains the pattern is not rescanned.
    EXPECT_EQ(Utils::ReplaceAll(L"aXa", L"a", L"aa"), L"aaXaa");
}

TEST(StartsWithTest, OnlyAtPositionZero) {
    EXPECT_TRUE(Utils::StartsWith(L"Progress=0.5", L"Progress="));
    // Leading space is not skipped, and a text shorter than the prefix (next line) gives false
    // instead of reading past its end.
    EXPECT_FALSE(Utils::StartsWith(L" Progress=0.5", L"Progress="));
    EXPECT_FALSE(Utils::StartsWith(L"Prog", L"Progress="));
}

TEST(GuidTextTest, FormatsGroupsWithTheirCase) {
    const uint8_t tail[8] = {0xab, 0xcd, 0x01, 0x23, 0x45, 0x67, 0x89, 0xef};
    // Traced: 0x0123abcd gives "0123ABCD", 0xbeef gives "BEEF", 0xcafe gives the lower-case
    // "cafe", and the eight tail bytes give "ABCD0123456789EF". Only the third group is in lower
    // case.
    EXPECT_EQ(Utils::FormatGuidText(0x0123abcd, 0xbeef, 0xcafe, tail), L"0123ABCDBEEFcafeABCD0123456789EF");
}

TEST(GuidTextTest, LeadingZerosAreKeptInEveryGroup) {
    const uint8_t tail[8] = {0, 1, 2, 3, 4, 5, 6, 0x0f};
    // Every group is zero-padded to its full width: 0x1 becomes "00000001", 0x2 becomes "0002",
    // 0xa becomes "000a", and the byte 0x0f becomes "0F".
    EXPECT_EQ(Utils::FormatGuidText(0x1, 0x2, 0xa, tail), L"000000010002000a000102030405060F");
    const uint8_t ones[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(Utils::FormatGuidText(0xffffffff, 0xffff, 0xffff, ones), L"FFFFFFFFFFFFffffFFFFFFFFFFFFFFFF");
}

TEST(DecimalTextTest, SignedAndPadded) {
    const struct {
        long long value;
        const wchar_t* text;
    } signedCases[] = {{0, L"0"},
                       {7, L"7"},
                       {-1, L"-1"},
                       {2147483647, L"2147483647"},
                       {-9223372036854775807LL - 1, L"-9223372036854775808"}};
    for (const auto& c : signedCases)
        EXPECT_EQ(Utils::SignedDecimalText(c.value), c.text) << c.value;
    EXPECT_EQ(Utils::PaddedDecimalText(7, 2), L"07");
    EXPECT_EQ(Utils::PaddedDecimalText(2026, 4), L"2026");
    EXPECT_EQ(Utils::PaddedDecimalText(12345, 2), L"12345");  // never cut
    // Zero is padded like any other value, here to three digits.
    EXPECT_EQ(Utils::PaddedDecimalText(0, 3), L"000");
}

TEST(GuidTextTest, NewGuidTextIs32HexDigitsAndUnique) {
    const std::wstring first = Utils::NewGuidText();
    ASSERT_EQ(first.size(), 32u);
    for (size_t i = 0; i < first.size(); ++i) {
        const wchar_t c = first[i];
        // Positions 12 to 15 are the third group, the only one in lower case. Every other position
        // must be a digit or an upper-case letter from A to F.
        const bool lowerGroup = i >= 12 && i < 16;
        const bool hexDigit =
            (c >= L'0' && c <= L'9') || (lowerGroup ? (c >= L'a' && c <= L'f') : (c >= L'A' && c <= L'F'));
        EXPECT_TRUE(hexDigit) << "position " << i;
    }
    // Two calls must give different texts.
    EXPECT_NE(first, Utils::NewGuidText());
}

TEST(DecimalTextTest, NoSignNoPadding) {
    EXPECT_EQ(Utils::DecimalText(0), L"0");
    EXPECT_EQ(Utils::DecimalText(4120), L"4120");
    EXPECT_EQ(Utils::DecimalTextNarrow(4294967295u), "4294967295");
}

TEST(TextConversionTest, Utf8BothWays) {
    EXPECT_EQ(Utils::ToWide("", Utils::kCodePageUtf8), L"");
    // The same byte sequence and wide text must convert into each other in both directions.
    EXPECT_EQ(Utils::ToWide("\xe7\xab\x8b\xe5\x8d\xb3\xe5\xae\x89\xe8\xa3\x85", Utils::kCodePageUtf8),
              L"立即安装");
    EXPECT_EQ(Utils::ToNarrow(L"立即安装", Utils::kCodePageUtf8),
              "\xe7\xab\x8b\xe5\x8d\xb3\xe5\xae\x89\xe8\xa3\x85");
    // Text ends at its first null, as with the system converters.
    EXPECT_EQ(Utils::ToWide(std::string("ab\0cd", 5), Utils::kCodePageUtf8), L"ab");
    EXPECT_EQ(Utils::ToNarrow(L"", Utils::kCodePageAnsi), "");
}

}  // namespace

// '[' (0x5B) and '{' (0x7B) are 0x20 apart, as 'A' and 'a' are, and so are U+00C9 and U+00E9. Both
// pairs still compare unequal, because only ASCII letters fold. A difference in length alone also
// gives false.
TEST(EqualsNoCaseTest, FoldsOnlyAsciiLettersOfWholeStrings) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    } cases[] = {
        {L"MultiLanguage", L"multilanguage", true},
        {L"Font", L"FONT", true},
        {L"", L"", true},
        {L"Font", L"Fonts", false},
        {L"Font", L"Fon", false},
        {L"[", L"{", false},
        {L"\u00C9", L"\u00E9", false},
        {L"a_1:", L"A_1:", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::EqualsNoCase(c.a, c.b), c.equal) << "\"" << c.a << "\" vs \"" << c.b << "\"";
}
