/*
 * Converts decimal text to the nearest double by exact big-integer arithmetic. ParseDecimalPrefix
 * gathers the digits and a decimal exponent, and Compose scales the numerator or the denominator
 * by the power of ten, finds the binary exponent, divides out the quotient bits and rounds the
 * remainder half to even. The limb helpers keep numbers trimmed so that size alone orders them
 * first.
 */
#include "utils/DecimalNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Utils {

namespace {

// An unsigned integer of any size: 32-bit limbs, least significant first, no zero limb at
// the top. Exact arithmetic is what makes the rounding right for every input.
using Limbs = std::vector<uint32_t>;

// An all-zero number becomes empty, so Compare can order numbers by limb count first.
void Trim(Limbs& a) {
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

// Computes a × factor + addend; (2^32−1)² + 2^32−1 still fits 64 bits. On an empty a, a nonzero
// addend becomes its only limb.
void MultiplyAdd(Limbs& a, uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : a) {
        const uint64_t product = uint64_t{limb} * factor + carry;
        limb = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        a.push_back(static_cast<uint32_t>(carry));
}

// Works nine places at a time, since 10^9 fits a limb, and the rest, 0 to 8, indexes the table;
// exponent 20 is 10^9 twice, then 100.
void MultiplyByPowerOfTen(Limbs& a, int64_t exponent) {
    for (; exponent >= 9; exponent -= 9)
        MultiplyAdd(a, 1000000000u, 0);
    static const uint32_t kSmall[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    MultiplyAdd(a, kSmall[exponent], 0);
}

// Whole zero limbs come first, then high bits carry into the next limb; a 0-bit shift is handled
// apart because shifting by 32 is undefined.
Limbs ShiftedLeft(const Limbs& a, std::size_t bits) {
    if (a.empty())
        return a;
    Limbs out(bits / 32, 0);
    const unsigned shift = bits % 32;
    uint32_t carry = 0;
    for (uint32_t limb : a) {
        out.push_back(shift == 0 ? limb : (limb << shift) | carry);
        carry = shift == 0 ? 0 : limb >> (32 - shift);
    }
    if (carry != 0)
        out.push_back(carry);
    return out;
}

int Compare(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// a -= b, where a >= b.
void Subtract(Limbs& a, const Limbs& b) {
    // A negative limb difference gets 2^32 added and takes 1 from the next limb.
    int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int64_t difference = int64_t{a[i]} - borrow - (i < b.size() ? int64_t{b[i]} : 0);
        borrow = difference < 0 ? 1 : 0;
        a[i] = static_cast<uint32_t>(difference + (borrow << 32));
    }
    Trim(a);
}

int64_t BitLength(const Limbs& a) {
    if (a.empty())
        return 0;
    int64_t bits = static_cast<int64_t>(a.size() - 1) * 32;
    for (uint32_t top = a.back(); top != 0; top >>= 1)
        ++bits;
    return bits;
}

// Enough significant digits to round any double correctly: beyond them only whether some
// digit is not zero can matter, which one extra 1 keeps.
constexpr std::size_t kMaxDigits = 800;

// The double nearest to digits × 10^exponent, digits without leading zeros (not empty).
DecimalStatus Compose(std::string_view digits, int64_t exponent, double& value) {
    std::string kept(digits.substr(0, kMaxDigits));
    // Dropped digits are counted into the exponent; any nonzero one among them leaves a 1 one
    // place lower, so a cut value is never mistaken for an exact tie.
    if (digits.size() > kMaxDigits) {
        exponent += static_cast<int64_t>(digits.size() - kMaxDigits);
        if (digits.find_first_not_of('0', kMaxDigits) != std::string_view::npos) {
            kept += '1';
            --exponent;
        }
    }
    // 10^magnitude <= value < 10^(magnitude + 1); far outside the doubles nothing is computed.
    const int64_t magnitude = static_cast<int64_t>(kept.size()) - 1 + exponent;
    // These limits lie past the largest double and below half the smallest subnormal, so values
    // near either edge still go the exact way.
    if (magnitude > 309)
        return DecimalStatus::Overflow;
    if (magnitude < -325)
        return DecimalStatus::Underflow;

    Limbs numerator, denominator{1};
    for (char digit : kept)
        MultiplyAdd(numerator, 10, static_cast<uint32_t>(digit - '0'));
    Trim(numerator);
    if (exponent >= 0)
        MultiplyByPowerOfTen(numerator, exponent);
    else
        MultiplyByPowerOfTen(denominator, -exponent);

    // 2^binary <= numerator / denominator < 2^(binary + 1)
    int64_t binary = BitLength(numerator) - BitLength(denominator);
    // The difference of bit lengths can be one too high; comparing against the shifted other side
    // corrects it.
    const bool below = binary >= 0 ? Compare(numerator, ShiftedLeft(denominator, binary)) < 0
                                   : Compare(ShiftedLeft(numerator, -binary), denominator) < 0;
    if (below)
        --binary;
    // The value in units of the last place of its double (fixed for the subnormals).
    const int64_t unit = std::max<int64_t>(binary - 52, -1074);
    // For 1.0, binary is 0 and unit is −52, so the numerator is shifted by 52 and the quotient is
    // 2^52; subnormals keep unit at −1074 and get fewer bits.
    if (unit >= 0)
        denominator = ShiftedLeft(denominator, unit);
    else
        numerator = ShiftedLeft(numerator, -unit);
    // Long division one bit at a time leaves the quotient and an exact remainder in numerator.
    uint64_t quotient = 0;
    for (int bit = 53; bit >= 0; --bit) {
        const Limbs part = ShiftedLeft(denominator, bit);
        if (Compare(numerator, part) >= 0) {
            Subtract(numerator, part);
            quotient |= uint64_t{1} << bit;
        }
    }
    // Round half to even on the remainder.
    const int half = Compare(ShiftedLeft(numerator, 1), denominator);
    // Rounding up may carry to 2^53, which ldexp still takes exactly; past the largest double it
    // gives infinity, reported as Overflow.
    if (half > 0 || (half == 0 && (quotient & 1) != 0))
        ++quotient;
    // A value below half the smallest subnormal rounds to zero.
    if (quotient == 0)
        return DecimalStatus::Underflow;
    value = std::ldexp(static_cast<double>(quotient), static_cast<int>(unit));
    return std::isinf(value) ? DecimalStatus::Overflow : DecimalStatus::Ok;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

DecimalPrefix ParseDecimalPrefix(std::string_view text) {
    std::size_t pos = 0;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (negative)
        ++pos;
    // Digits on both sides of the point go into one string: "12.50" gives 1250 with fraction 2, so
    // 1250 × 10^−2.
    std::string digits;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        digits += text[pos];
    std::size_t fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos, ++fraction)
            digits += text[pos];
    }
    if (digits.empty())
        return {DecimalStatus::NoNumber, 0, 0.0};

    int64_t exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t at = pos + 1;
        const bool negativeExponent = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        // An 'e' with no digits after it, as in "5e" or "5e+", is left out, and pos stays before
        // it.
        if (at < text.size() && IsDigit(text[at])) {
            // Clamped far beyond any double; only the sign then matters.
            for (; at < text.size() && IsDigit(text[at]); ++at)
                exponent = std::min<int64_t>(exponent * 10 + (text[at] - '0'), 1000000000);
            if (negativeExponent)
                exponent = -exponent;
            pos = at;
        }
    }
    // All-zero digits skip Compose and give 0.0, or −0.0 after a '-'.
    const std::size_t first = digits.find_first_not_of('0');
    double value = 0.0;
    DecimalStatus status = DecimalStatus::Ok;
    if (first != std::string::npos)
        status =
            Compose(std::string_view(digits).substr(first), exponent - static_cast<int64_t>(fraction), value);
    // Overflow and Underflow still report the length that was read.
    if (status != DecimalStatus::Ok)
        return {status, pos, 0.0};
    return {DecimalStatus::Ok, pos, negative ? -value : value};
}

}  // namespace Utils
