#include "ui/SequenceFrames.h"

#include <cstdio>
#include <optional>

#include "duilib/SkinValues.h"
#include "utils/StringUtils.h"

namespace DuiLib {

namespace {

// A width or precision above this cannot fit the name buffer anyway; refusing it early also
// keeps the C library away from absurd padding requests.
constexpr int kMaxFieldLength = static_cast<int>(kSequenceNameBufferLength) - 1;
// Repeated flags change nothing; more than this is not a pattern anybody meant.
constexpr std::size_t kMaxFlags = 5;

using Utils::EqualsNoCase;

// Only the exact text "false" turns these options off.
bool NotExactlyFalse(std::wstring_view value) {
    return value != L"false";
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Reads digits at pos; false when they name a field longer than any name could hold.
bool ReadField(std::wstring_view text, std::size_t& pos, std::string& format) {
    int value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = value * 10 + (text[pos] - L'0');
        if (value > kMaxFieldLength)
            return false;
        format.push_back(static_cast<char>(text[pos]));
        ++pos;
    }
    return true;
}

// The pattern split at its one conversion; the literal parts have "%%" already turned into "%".
struct SplitPattern {
    std::wstring prefix;
    std::wstring suffix;
    std::string conversion;  // e.g. "%.3lld"; empty when the pattern has no placeholder
    bool isSigned = false;
};

// Parses one conversion starting at the "%" at pos; on success pos is past it.
bool ReadConversion(std::wstring_view pattern, std::size_t& pos, SplitPattern& split) {
    std::string format = "%";
    ++pos;
    bool alternate = false;
    std::size_t flags = 0;
    while (pos < pattern.size() &&
           std::wstring_view(L"-+ #0").find(pattern[pos]) != std::wstring_view::npos) {
        if (++flags > kMaxFlags)
            return false;
        alternate = alternate || pattern[pos] == L'#';
        format.push_back(static_cast<char>(pattern[pos++]));
    }
    if (!ReadField(pattern, pos, format))
        return false;
    if (pos < pattern.size() && pattern[pos] == L'.') {
        format.push_back('.');
        ++pos;
        if (!ReadField(pattern, pos, format))
            return false;
    }
    if (pos >= pattern.size())
        return false;
    const wchar_t type = pattern[pos++];
    switch (type) {
        case L'd':
        case L'i':
        case L'u':
            // "#" has no meaning for decimal conversions; the C library may do anything with it.
            if (alternate)
                return false;
            break;
        case L'o':
        case L'x':
        case L'X':
            break;
        default:
            return false;
    }
    // The frame number is passed as a 64-bit value so that every conversion reads exactly
    // the argument it is given.
    format += "ll";
    format.push_back(static_cast<char>(type));
    split.conversion = format;
    split.isSigned = type == L'd' || type == L'i';
    return true;
}

std::optional<SplitPattern> Split(std::wstring_view pattern) {
    SplitPattern split;
    std::wstring* literal = &split.prefix;
    for (std::size_t pos = 0; pos < pattern.size();) {
        if (pattern[pos] != L'%') {
            literal->push_back(pattern[pos++]);
            continue;
        }
        if (pos + 1 < pattern.size() && pattern[pos + 1] == L'%') {
            literal->push_back(L'%');
            pos += 2;
            continue;
        }
        if (!split.conversion.empty() || !ReadConversion(pattern, pos, split))
            return std::nullopt;
        literal = &split.suffix;
    }
    return split;
}

}  // namespace

bool ApplySequenceAttribute(SequenceSettings& settings, std::wstring_view name, std::wstring_view value) {
    // Skins have always written this one name in lower case only.
    if (name == L"sequencebkimage")
        settings.image.assign(value);
    else if (EqualsNoCase(name, L"sequencecount"))
        settings.count = ParseSequenceCount(value);
    else if (EqualsNoCase(name, L"sequencespan"))
        settings.span = ParseSkinInt(value);
    else if (EqualsNoCase(name, L"sequenceloop"))
        settings.loop = NotExactlyFalse(value);
    else if (EqualsNoCase(name, L"autostart"))
        settings.autostart = NotExactlyFalse(value);
    else if (EqualsNoCase(name, L"sequenceround"))
        settings.bounce = NotExactlyFalse(value);
    else
        return false;
    return true;
}

uint32_t ParseSequenceCount(std::wstring_view text) {
    const int count = ParseSkinInt(text);
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

unsigned SequenceTimerPeriod(const SequenceSettings& settings) {
    return settings.span > 0 ? static_cast<unsigned>(settings.span) : 1u;
}

SequenceStep StepSequence(SequenceSettings& settings) {
    const uint32_t count = settings.count;
    if (count == 0)
        return SequenceStep{};
    const uint32_t last = count - 1;
    // A single frame has no second end to turn at.
    const bool bounce = settings.bounce && count >= 2;
    if (settings.forward && settings.index > last) {
        if (bounce) {
            settings.forward = false;
            settings.index = count - 2;  // the last frame is not shown twice
        } else {
            settings.index = 0;
            if (!settings.loop)
                return SequenceStep{SequenceStep::kStop, 0};
        }
    }
    // The count may have shrunk during a backward pass.
    if (!settings.forward && settings.index > last)
        settings.index = last;
    if (!settings.forward && settings.index == 0) {
        // Turning forward without bounce too: a backward play that went on below frame 0
        // would run through every number of the 32-bit range.
        settings.forward = true;
        settings.index = 0;
        if (!settings.loop)
            return SequenceStep{SequenceStep::kStop, 0};
    }
    const uint32_t frame = settings.index;
    if (settings.forward)
        ++settings.index;
    else
        --settings.index;
    return SequenceStep{SequenceStep::kShow, frame};
}

bool IsUsableSequencePattern(std::wstring_view pattern) {
    return Split(pattern).has_value();
}

bool FormatSequenceFrameName(std::wstring_view pattern, uint32_t frame, std::wstring& name) {
    name.clear();
    const std::optional<SplitPattern> split = Split(pattern);
    if (!split)
        return false;
    std::wstring result = split->prefix;
    if (!split->conversion.empty()) {
        char digits[kSequenceNameBufferLength + 32];
        const int written = split->isSigned ? std::snprintf(digits, sizeof digits, split->conversion.c_str(),
                                                            static_cast<long long>(frame))
                                            : std::snprintf(digits, sizeof digits, split->conversion.c_str(),
                                                            static_cast<unsigned long long>(frame));
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof digits)
            return false;
        for (int i = 0; i < written; ++i)
            result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(digits[i])));
        result += split->suffix;
    }
    if (result.size() + 1 > kSequenceNameBufferLength)
        return false;
    name = std::move(result);
    return true;
}

}  // namespace DuiLib
