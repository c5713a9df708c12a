/*
 * Text helpers that depend on no locale. White space and case folding cover ASCII only. The
 * hexadecimal and decimal text is built by hand or with std::to_string, and the decimal forms are
 * widened from narrow digits. Every function takes views and returns new strings, leaving its
 * input untouched.
 */
#include "utils/StringUtils.h"

#include <cwchar>

namespace Utils {

bool IsCSpace(wchar_t unit) {
    // Units 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    return unit == L' ' || (unit >= 9 && unit <= 13);
}

std::wstring TrimLeft(std::wstring_view text) {
    size_t start = 0;
    while (start < text.size() && IsCSpace(text[start])) {
        ++start;
    }
    return std::wstring(text.substr(start));
}

std::wstring TrimRight(std::wstring_view text) {
    size_t end = text.size();
    while (end > 0 && IsCSpace(text[end - 1])) {
        --end;
    }
    return std::wstring(text.substr(0, end));
}

std::wstring Trim(std::wstring_view text) {
    // Trims the right end first, then the left of that result: "  a \n" gives "a", and text of
    // nothing but spaces gives an empty string.
    return TrimLeft(TrimRight(text));
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view pattern, std::wstring_view replacement) {
    if (pattern.empty()) {
        return std::wstring(text);
    }
    std::wstring result;
    // The input length is only a starting capacity; a longer replacement makes the string grow
    // further.
    result.reserve(text.size());
    size_t from = 0;
    // Each search resumes after the previous match, so matches never overlap: ReplaceAll("aaa",
    // "aa", "b") gives "ba".
    for (size_t at = text.find(pattern); at != std::wstring_view::npos; at = text.find(pattern, from)) {
        result.append(text.substr(from, at - from)).append(replacement);
        from = at + pattern.size();
    }
    result.append(text.substr(from));
    return result;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    // An empty prefix is found at 0, so it is true for any text.
    return text.find(prefix) == 0;
}

namespace {

// Hexadecimal digits of `value`, `digits` of them, most significant first. Written out by hand:
// the wide printf family would bring the C library's whole wide formatter into the installer.
void AppendHex(std::wstring& out, uint32_t value, int digits, bool upper) {
    const wchar_t* const alphabet = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    // The shift starts at (digits - 1) * 4 and falls by 4. Two digits of 0x1AB use shifts 4 and 0
    // and give "AB", dropping the higher bits.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(alphabet[(value >> shift) & 0xF]);
}

}  // namespace

std::wstring FormatGuidText(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]) {
    std::wstring text;
    // 32 = 8 + 4 + 4 + 2 * 8 hex digits.
    text.reserve(32);
    AppendHex(text, data1, 8, true);
    AppendHex(text, data2, 4, true);
    AppendHex(text, data3, 4, false);  // the third group in lower case, as the records have always had it
    for (uint8_t byte : data4)
        AppendHex(text, byte, 2, true);
    return text;
}

std::wstring SignedDecimalText(long long value) {
    // The magnitude is taken unsigned, so the most negative value has one too.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const std::string digits = std::to_string(magnitude);
    std::wstring text = value < 0 ? L"-" : L"";
    text.append(digits.begin(), digits.end());
    return text;
}

std::wstring PaddedDecimalText(uint32_t value, int digits) {
    std::wstring text = DecimalText(value);
    // Longer text is left alone: PaddedDecimalText(123, 2) stays "123", and digits of 0 or less
    // add nothing.
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), L'0');
    return text;
}

std::wstring DecimalText(uint32_t value) {
    std::string narrow = DecimalTextNarrow(value);
    // The digits are ASCII, so widening each char unit by unit is exact.
    return std::wstring(narrow.begin(), narrow.end());
}

std::string DecimalTextNarrow(uint32_t value) {
    return std::to_string(value);
}

namespace {

wchar_t FoldAscii(wchar_t unit) {
    // Only A to Z are folded; every other unit, accented letters included, must match exactly.
    return unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
}

}  // namespace

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

}  // namespace Utils
