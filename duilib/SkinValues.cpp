/*
 * Parses the value syntax of window descriptions with the rules of strtol and strtoul, but
 * saturating at a limit instead of overflowing. ReadMagnitude is the one digit reader under every
 * numeric parser. ReadInt clamps its result to int. ReadListItem chains ReadInt for size and
 * rectangle fields, skipping one separator after each. ParseSkinColor reads in base 16 with a
 * 32-bit limit. A position index passes through these calls, so each read continues where the
 * previous one stopped.
 */
#include "duilib/SkinValues.h"

#include <climits>
#include <cstddef>
#include <cstdint>

namespace DuiLib {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == L'\v';
}

// Letters count as hexadecimal digits in any base, so the result is -1 whenever the value is not
// below base. For example, "a" in base 10 gives -1, as does any non-digit character.
int DigitValue(wchar_t c, int base) {
    int digit = 99;
    if (c >= L'0' && c <= L'9') {
        digit = c - L'0';
    } else if (c >= L'a' && c <= L'f') {
        digit = c - L'a' + 10;
    } else if (c >= L'A' && c <= L'F') {
        digit = c - L'A' + 10;
    }
    return digit < base ? digit : -1;
}

// Reads a number the way the C library's strtol/strtoul do (leading blanks, sign, an
// optional "0x" in base 16), saturating at limit instead of overflowing. pos ends after
// the number, or stays where it was when there is none.
uint64_t ReadMagnitude(std::wstring_view text, std::size_t& pos, int base, uint64_t limit, bool& negative) {
    std::size_t cursor = pos;
    while (cursor < text.size() && IsBlank(text[cursor])) {
        ++cursor;
    }
    negative = false;
    if (cursor < text.size() && (text[cursor] == L'+' || text[cursor] == L'-')) {
        negative = text[cursor] == L'-';
        ++cursor;
    }
    // The prefix is taken only when a hexadecimal digit follows it. So "0xg" reads as 0 and stops
    // at the "x".
    if (base == 16 && cursor + 2 < text.size() && text[cursor] == L'0' &&
        (text[cursor + 1] == L'x' || text[cursor + 1] == L'X') && DigitValue(text[cursor + 2], 16) >= 0) {
        cursor += 2;
    }
    const std::size_t digitsStart = cursor;
    uint64_t value = 0;
    while (cursor < text.size()) {
        const int digit = DigitValue(text[cursor], base);
        if (digit < 0) {
            break;
        }
        // value*base+digit stays within limit exactly when value is at most (limit-digit)/base.
        // Past that point, the value sticks at limit for every further digit.
        value = value > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)
                    ? limit
                    : value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        ++cursor;
    }
    if (cursor == digitsStart) {
        negative = false;
        return 0;
    }
    pos = cursor;
    return value;
}

int ReadInt(std::wstring_view text, std::size_t& pos) {
    bool negative = false;
    // A limit of INT_MAX+1 lets "-2147483648" come out as INT_MIN. "3000000000" saturates at
    // INT_MAX+1 and is then clamped to INT_MAX.
    const uint64_t magnitude = ReadMagnitude(text, pos, 10, static_cast<uint64_t>(INT_MAX) + 1, negative);
    if (negative) {
        return magnitude > static_cast<uint64_t>(INT_MAX) ? INT_MIN : -static_cast<int>(magnitude);
    }
    return magnitude > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(magnitude);
}

// One number, then exactly one character (the separator, whatever it is) is skipped.
int ReadListItem(std::wstring_view text, std::size_t& pos) {
    const int value = ReadInt(text, pos);
    // The separator is skipped even when no number was read. In "10;;20" the second read stops at
    // the second ";", which is skipped, so the result is 10 and then 0.
    if (pos < text.size()) {
        ++pos;
    }
    return value;
}

}  // namespace

int ParseSkinInt(std::wstring_view text) {
    std::size_t pos = 0;
    return ReadInt(text, pos);
}

UiSize ParseSkinSize(std::wstring_view text) {
    std::size_t pos = 0;
    UiSize size;
    size.cx = ReadListItem(text, pos);
    size.cy = ReadListItem(text, pos);
    return size;
}

UiRect ParseSkinRect(std::wstring_view text) {
    std::size_t pos = 0;
    UiRect rect;
    rect.left = ReadListItem(text, pos);
    rect.top = ReadListItem(text, pos);
    rect.right = ReadListItem(text, pos);
    rect.bottom = ReadListItem(text, pos);
    return rect;
}

uint32_t ParseSkinColor(std::wstring_view text, bool skipLeadingBlanks) {
    std::size_t pos = 0;
    // Without skipLeadingBlanks, a blank before "#" stops the read and the colour is 0. After the
    // "#", ReadMagnitude skips blanks on its own.
    if (skipLeadingBlanks) {
        while (pos < text.size() && IsBlank(text[pos])) {
            ++pos;
        }
    }
    if (pos < text.size() && text[pos] == L'#') {
        ++pos;
    }
    bool negative = false;
    const uint64_t value = ReadMagnitude(text, pos, 16, UINT32_MAX, negative);
    // As strtoul: a minus sign negates in unsigned arithmetic.
    return negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
}

bool ParseSkinBool(std::wstring_view text) {
    return text == L"true";
}

bool ParseSkinBoolNoCase(std::wstring_view text) {
    if (text.size() != 4) {
        return false;
    }
    constexpr std::wstring_view kTrue = L"true";
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        if (c != kTrue[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace DuiLib
