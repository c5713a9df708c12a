/*
 * Table-driven checks of the skin value parsers: integers, rectangles, sizes, colours and
 * booleans, each read from text. Every case passes its input text as the failure message, so a
 * failing row names the text that was read wrongly.
 */
#include "duilib/SkinValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace DuiLib;

namespace {

// The number is read from any leading blanks and sign up to the first non-digit. Text with no
// digits gives 0, and a value beyond the int range is clamped: 99999999999 gives INT_MAX and its
// negative gives INT_MIN.
TEST(SkinValuesTest, IntegersReadAsFarAsTheyGo) {
    const struct {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"12", 12},
        {L"12px", 12},
        {L"  -7", -7},
        {L"+3", 3},
        {L"x", 0},
        {L"", 0},
        {L"-", 0},
        {L"2147483647", INT_MAX},
        {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSkinInt(c.text), c.value) << c.text;
    }
}

// After each number, one character is skipped whatever it is, so "1,,3,4" lands on the second
// comma for the next number and reads 0 there. Fields that are missing stay 0.
TEST(SkinValuesTest, ListsSkipExactlyOneCharacterAfterEachNumber) {
    const struct {
        const wchar_t* text;
        UiRect rect;
    } cases[] = {
        {L"1,2,3,4", {1, 2, 3, 4}},
        {L"10, 0, 0, 0", {10, 0, 0, 0}},  // the C library's number reading skips the blank
        {L"1;2;3;4", {1, 2, 3, 4}},       // any separator character will do
        {L"1,,3,4", {1, 0, 3, 4}},        // the second comma is read as the missing number
        {L"5", {5, 0, 0, 0}},
        {L"", {0, 0, 0, 0}},
        {L"-1,-2,-3,-4", {-1, -2, -3, -4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSkinRect(c.text), c.rect) << c.text;
    }
    // ParseSkinSize reads the first two numbers only: the third in "6,4,9" is ignored, and a
    // missing height is 0.
    EXPECT_EQ(ParseSkinSize(L"600,400"), (UiSize{600, 400}));
    EXPECT_EQ(ParseSkinSize(L"6,4,9"), (UiSize{6, 4}));
    EXPECT_EQ(ParseSkinSize(L"6"), (UiSize{6, 0}));
}

// The second argument turns blank skipping on. Without it, leading blanks make the colour 0. Six
// hex digits give a zero alpha byte, so "#FF0000" reads as 0x00FF0000.
TEST(SkinValuesTest, ColoursAreHexadecimalWithOptionalHashOrPrefix) {
    const struct {
        const wchar_t* text;
        bool skipBlanks;
        uint32_t value;
    } cases[] = {
        {L"#FF464251", false, 0xFF464251u},
        {L"0xFF464251", false, 0xFF464251u},
        {L"FF464251", false, 0xFF464251u},
        {L"#ff464251", false, 0xFF464251u},
        {L"#FF0000", false, 0x00FF0000u},
        {L"#00000000", false, 0u},
        {L"  #B3464251", true, 0xB3464251u},
        {L"  #B3464251", false, 0u},          // the blanks are only skipped for background colours
        {L"#1FFFFFFFF", false, 0xFFFFFFFFu},  // too long: the largest value, as strtoul on Windows
        {L"#", false, 0u},
        {L"red", false, 0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSkinColor(c.text, c.skipBlanks), c.value) << c.text;
    }
    EXPECT_EQ(ParseSkinColor(L"#FF464251"), ParseSkinColor(L"0xFF464251"));
}

// ParseSkinBool accepts only the exact text "true". The no-case form also accepts other letter
// cases. Both reject trailing blanks, extra letters and "1".
TEST(SkinValuesTest, BooleansAreExactOrCaseInsensitive) {
    const struct {
        const wchar_t* text;
        bool exact;
        bool noCase;
    } cases[] = {
        {L"true", true, true}, {L"TRUE", false, true}, {L"True", false, true},   {L"true ", false, false},
        {L"1", false, false},  {L"", false, false},    {L"false", false, false}, {L"truex", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSkinBool(c.text), c.exact) << c.text;
        EXPECT_EQ(ParseSkinBoolNoCase(c.text), c.noCase) << c.text;
    }
}

}  // namespace
