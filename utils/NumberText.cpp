/*
 * Parses the number at the front of wide text. SkipSpace passes the C-locale white space first.
 * Integers are built digit by digit in 64 bits and checked against the int32_t range. A double
 * goes through a narrowing step: its ASCII run is copied out, "inf" and "nan" are turned away, and
 * the rest is handed to ParseDecimalPrefix, whose status is mapped onto NumberStatus.
 */
#include "utils/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "utils/DecimalNumber.h"
#include "utils/StringUtils.h"

namespace Utils {
namespace {

size_t SkipSpace(std::wstring_view text) {
    size_t at = 0;
    while (at < text.size() && Utils::IsCSpace(text[at]))
        ++at;
    return at;
}

// from_chars's "inf", "infinity" and "nan" (any case, after an optional '-').
bool IsInfinityOrNan(std::string_view text) {
    // Lower-cases only the first three units after an optional '-', so "-INFINITY" and "NaN(1)"
    // are both caught.
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    std::string start(text.substr(0, 3));
    for (char& c : start)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return start == "inf" || start == "nan";
}

}  // namespace

ParsedInt ParseLeadingInt(std::wstring_view text) {
    size_t at = SkipSpace(text);
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    const size_t firstDigit = at;
    int64_t magnitude = 0;
    // This is 2^31 = 2147483648, the magnitude of INT32_MIN. Checking it inside the loop stops a
    // long digit run before int64_t could overflow. "-2147483648" passes, while "2147483648"
    // passes the loop but fails the check below.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - L'0');
        if (magnitude > kLimit) {
            return {NumberStatus::OutOfRange, 0};
        }
    }
    // No digit after the optional sign, as in "", "-" or "+x", gives NoNumber.
    if (at == firstDigit) {
        return {NumberStatus::NoNumber, 0};
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) {
        return {NumberStatus::OutOfRange, 0};
    }
    return {NumberStatus::Ok, static_cast<int32_t>(value)};
}

ParsedDouble ParseLeadingDouble(std::wstring_view text) {
    size_t at = SkipSpace(text);
    // A '+' is consumed only when another unit follows and it is not a sign. "+5" is read as "5",
    // while "+-5" and a lone "+" keep the '+'.
    if (at + 1 < text.size() && text[at] == L'+' && text[at + 1] != L'+' && text[at + 1] != L'-') {
        ++at;
    }
    // Only ASCII can belong to a number; the conversion stops at the first other unit.
    std::string ascii;
    // Copies printable ASCII (0x21 to 0x7E) and stops at the first space or wider unit, so "12.5
    // kB" hands on "12.5".
    for (; at < text.size() && text[at] > 0x20 && text[at] < 0x7F; ++at) {
        ascii.push_back(static_cast<char>(text[at]));
    }
    // Rejected before conversion so that NaN and infinity never reach a caller.
    if (IsInfinityOrNan(ascii)) {
        return {NumberStatus::OutOfRange, 0.0};
    }
    const DecimalPrefix number = ParseDecimalPrefix(ascii);
    switch (number.status) {
        case DecimalStatus::Ok:
            return {NumberStatus::Ok, number.value};
        case DecimalStatus::NoNumber:
            return {NumberStatus::NoNumber, 0.0};
        default:
            return {NumberStatus::OutOfRange, 0.0};
    }
}

int32_t TruncateToInt32(double value) {
    // std::clamp returns NaN unchanged, so NaN has to be caught before the cast.
    if (std::isnan(value))
        return 0;
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    // 3.9e9 becomes 2147483647 and -7.8 becomes -7, since the cast truncates towards zero.
    return static_cast<int32_t>(std::clamp(value, kLowest, kHighest));
}

}  // namespace Utils
