/*
 * Checks Utils::ParseLeadingInt and ParseLeadingDouble, which read a number at the start of wide
 * text under C library rules. Each returns a status of Ok, NoNumber or OutOfRange, with value 0
 * whenever the status is not Ok. The double reader is compared bit for bit against a
 * std::from_chars reference on edge cases, random doubles, exact halfway points and random text.
 */
#include "utils/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Utils;

namespace {

// Leading whitespace and one sign are accepted and trailing text is ignored. Values outside int32
// give OutOfRange with 0, and the ideographic space U+3000 does not count as whitespace.
TEST(ParseLeadingIntTest, CLibraryRulesWithOverflowReported) {
    const struct {
        const wchar_t* text;
        NumberStatus status;
        int32_t value;
    } cases[] = {
        {L"3", NumberStatus::Ok, 3},
        {L"  \t-12abc", NumberStatus::Ok, -12},
        {L"+7", NumberStatus::Ok, 7},
        {L"2147483647", NumberStatus::Ok, 2147483647},
        {L"-2147483648", NumberStatus::Ok, -2147483647 - 1},
        {L"2147483648", NumberStatus::OutOfRange, 0},
        {L"99999999999", NumberStatus::OutOfRange, 0},
        {L"abc", NumberStatus::NoNumber, 0},
        {L"", NumberStatus::NoNumber, 0},
        {L"-", NumberStatus::NoNumber, 0},
        {L"\u3000"
         L"5",
         NumberStatus::NoNumber, 0},
    };
    for (const auto& c : cases) {
        const ParsedInt parsed = ParseLeadingInt(c.text);
        EXPECT_EQ(parsed.status, c.status) << c.text;
        EXPECT_EQ(parsed.value, c.value) << c.text;
    }
}

// Overflow, infinity and NaN text all give OutOfRange, so the value returned is always finite.
TEST(ParseLeadingDoubleTest, CLibraryRulesWithNonNumbersReported) {
    const struct {
        const wchar_t* text;
        NumberStatus status;
        double value;
    } cases[] = {
        {L"0.7", NumberStatus::Ok, 0.7},
        {L"0.5abc", NumberStatus::Ok, 0.5},
        {L"  +.25", NumberStatus::Ok, 0.25},
        {L"-1.5e1x", NumberStatus::Ok, -15.0},
        {L"2", NumberStatus::Ok, 2.0},
        {L"5.", NumberStatus::Ok, 5.0},
        {L"", NumberStatus::NoNumber, 0.0},
        {L"abc", NumberStatus::NoNumber, 0.0},
        {L"+-1", NumberStatus::NoNumber, 0.0},
        {L"1e999", NumberStatus::OutOfRange, 0.0},
        {L"-1e999", NumberStatus::OutOfRange, 0.0},
        {L"inf", NumberStatus::OutOfRange, 0.0},
        {L"nan", NumberStatus::OutOfRange, 0.0},
        {L"-INFINITY", NumberStatus::OutOfRange, 0.0},
    };
    for (const auto& c : cases) {
        const ParsedDouble parsed = ParseLeadingDouble(c.text);
        EXPECT_EQ(parsed.status, c.status) << c.text;
        EXPECT_DOUBLE_EQ(parsed.value, c.value) << c.text;
        EXPECT_TRUE(std::isfinite(parsed.value)) << c.text;
    }
}

// 2^20 fives after "0." read as 5/9, so very long input is still parsed to the nearest value.
TEST(ParseLeadingDoubleTest, HugeInputIsHandled) {
    const std::wstring digits = L"0." + std::wstring(1 << 20, L'5');
    const ParsedDouble parsed = ParseLeadingDouble(digits);
    EXPECT_EQ(parsed.status, NumberStatus::Ok);
    EXPECT_NEAR(parsed.value, 5.0 / 9.0, 1e-12);
}

// How the settings' numbers were read before the installer had its own decimal reader:
// std::from_chars on the ASCII run, whose result ours must match to the last bit.
ParsedDouble ReadWithFromChars(std::wstring_view text) {
    // Skips spaces and the control characters 9 to 13, as the C library's whitespace rule does.
    size_t at = 0;
    while (at < text.size() && (text[at] == L' ' || (text[at] >= 9 && text[at] <= 13)))
        ++at;
    // One plus sign is skipped because std::from_chars rejects a leading '+'. It is kept when
    // another sign follows, so "+-1" fails as NoNumber.
    if (at + 1 < text.size() && text[at] == L'+' && text[at + 1] != L'+' && text[at + 1] != L'-')
        ++at;
    std::string ascii;
    // Only the printable ASCII run is handed to from_chars. A space or non-ASCII character ends
    // it.
    for (; at < text.size() && text[at] > 0x20 && text[at] < 0x7F; ++at)
        ascii.push_back(static_cast<char>(text[at]));
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (end == ascii.data())
        return {NumberStatus::NoNumber, 0.0};
    // from_chars accepts "inf" and "nan", so non-finite results are turned into OutOfRange to
    // match the reader under test.
    if (error == std::errc::result_out_of_range || !std::isfinite(value))
        return {NumberStatus::OutOfRange, 0.0};
    return {NumberStatus::Ok, value};
}

// Comparing bit patterns tells -0 from +0 and catches off-by-one-ulp rounding that
// EXPECT_DOUBLE_EQ would allow.
uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Widening char by char is correct here because every input is ASCII.
void ExpectSameAsFromChars(const std::string& text) {
    const std::wstring wide(text.begin(), text.end());
    const ParsedDouble ours = ParseLeadingDouble(wide);
    const ParsedDouble reference = ReadWithFromChars(wide);
    EXPECT_EQ(ours.status, reference.status) << text;
    EXPECT_EQ(Bits(ours.value), Bits(reference.value))
        << text << ": " << ours.value << " vs " << reference.value;
}

// The corners of double rounding: the edges of the subnormals and of the largest double,
// exact halfway points (ties go to even), and digits far beyond what a double holds.
TEST(ParseLeadingDoubleTest, RoundsLikeFromCharsAtTheEdges) {
    // These include the largest double and the overflow just past it, the smallest normal and
    // subnormal values, ties (9007199254740993 lies between two doubles), exponent overflow,
    // malformed forms and hex and infinity text.
    const char* const texts[] = {
        "2.2250738585072011e-308",
        "2.2250738585072012e-308",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "7.4109846876186982e-324",
        "1e-320",
        "1e-400",
        "-1e-400",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "179769313486231580793728971405301e276",
        "9007199254740993",
        "9007199254740995",
        "9007199254740993.0000000000000000000000001",
        "0.1",
        "0.3",
        "1e23",
        "8.98846567431158e307",
        "123456789012345678901234567890",
        "-0",
        "-0.0e10",
        "0e999999999",
        "0.0000000000000000000000000000001e400",
        "1e-999999999",
        "5.",
        ".5",
        "-.5",
        ".",
        "-.",
        "-",
        ".e1",
        "1e",
        "1e+",
        "1e-",
        "1E5",
        "007",
        "1.5e0003x",
        "1.2.3",
        "--1",
        "0x1p3",
        "infinity",
        "-nan(123)",
        "Inf",
        "in",
        "1e2147483648",
    };
    for (const char* text : texts)
        ExpectSameAsFromChars(text);
    // Long inputs: significant digits after 900 zeros, 400 nines, a tie broken by a digit a
    // thousand places later, and the full decimal of the tie below the smallest subnormal, where
    // ties-to-even decides.
    ExpectSameAsFromChars("0." + std::string(900, '0') + "1e900");
    ExpectSameAsFromChars(std::string(400, '9') + "e-100");
    ExpectSameAsFromChars("4.9406564584124654" + std::string(1000, '0') + "1e-324");
    ExpectSameAsFromChars(
        "2."
        "4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618"
        "9898282347722858865463328355177969898199387398005390939063150356595155702263922908583924491051844359"
        "3180284993653615250031937045767824921936562366986365848075700158576926990370631192827955855133292783"
        "4338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857"
        "3934507363390079677619305775067401763246736009689513405355374585166611342237666786041621596804619144"
        "6729184030053005753084904876539171138659164623952491262365388187963623937328042389101867234849766823"
        "5089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451"
        "396213837722826145437693412532098591327667236328125e-324");
}

TEST(ParseLeadingDoubleTest, RandomNumbersRoundLikeFromChars) {
    // A fixed seed makes every run test the same numbers.
    std::mt19937_64 random(20240611);
    char buffer[1200];
    // The loop stops at the first failure so one rounding bug does not flood the output.
    for (int round = 0; round < 800 && !HasFailure(); ++round) {
        double value;
        // Random bit patterns cover every exponent, and infinities and NaNs are drawn again.
        do {
            const uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        value = std::fabs(value);
        // Each value is written with 17, 15, 26 and 4 significant digits, so both exact and
        // inexact decimals are read.
        for (const char* format : {"%.17g", "%.15g", "%.25e", "%.3e"}) {
            std::snprintf(buffer, sizeof buffer, format, value);
            ExpectSameAsFromChars(buffer);
        }
        // Halfway between value and the next double, written out in full.
        const double next = std::nextafter(value, std::numeric_limits<double>::infinity());
        if (std::isfinite(next)) {
            // The midpoint is worked out in long double and printed with 1100 digits, which the
            // 1200-byte buffer holds.
            const long double middle = (static_cast<long double>(value) + next) / 2;
            std::snprintf(buffer, sizeof buffer, "%.1100Le", middle);
            ExpectSameAsFromChars(buffer);
        }
    }
}

TEST(ParseLeadingDoubleTest, RandomTextReadsLikeFromChars) {
    // Besides digits, signs, dots and exponent letters, the pieces include x, n and i, so hex and
    // infinity or NaN prefixes turn up.
    static const char kPieces[] = "0123456789..eE+-1259xni";
    std::mt19937 random(7);
    for (int round = 0; round < 20000 && !HasFailure(); ++round) {
        std::string text;
        // Each text is 1 to 12 pieces long.
        const int length = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i)
            text += kPieces[random() % (sizeof kPieces - 1)];
        ExpectSameAsFromChars(text);
    }
}

}  // namespace
