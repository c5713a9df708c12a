#pragma once
// Decimal text to double without the C++ library's std::from_chars, which costs the
// installer 42 KB for the two places that read a decimal number (settings and skin JSON).
// The result is the double nearest to the decimal value, ties to even, as from_chars and a
// correct strtod give it, whatever the number of digits. Platform-neutral.

#include <cstddef>
#include <string_view>

namespace Utils {

enum class DecimalStatus {
    Ok,
    NoNumber,   // the text does not start with a number
    Overflow,   // the number is beyond the largest double
    Underflow,  // the number is not zero but nearer to zero than to the smallest double
};

struct DecimalPrefix {
    DecimalStatus status;
    std::size_t length;  // characters that make up the number; 0 for NoNumber
    double value;        // the nearest double when Ok, else 0.0
};

// The longest prefix of text that is a number as std::from_chars reads one in the general
// format: an optional '-', digits with an optional '.' (at least one digit in all), and an
// exponent 'e' or 'E' with an optional sign, taken only when digits follow. No '+', no
// "inf" or "nan", no hexadecimal.
DecimalPrefix ParseDecimalPrefix(std::string_view text);

}  // namespace Utils
