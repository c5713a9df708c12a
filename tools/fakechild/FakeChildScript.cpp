/*
 * Parses fake_child script steps into Step values without any system call. ParseStep splits a step
 * at its first colon and dispatches on the name. It hands text to UnescapeText, counts and
 * milliseconds to ParseDecimal and exit codes to ParseExitCode; a failure returns a StepResult
 * whose error says what is wrong. ScriptFileSteps turns the bytes of a script file into the step
 * strings that ParseStep later takes, and PseudoRandomBytes supplies the content of random steps.
 * Byte counts are checked against kMaxStepBytes before anything is allocated.
 */
#include "tools/fakechild/FakeChildScript.h"

#include <limits>
#include <optional>

#include "utils/Utf8.h"

namespace FakeChild {
namespace {

std::optional<int> HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return std::nullopt;
}

// Plain decimal digits only, no sign or spaces, so that "sleep: 5" is an error rather
// than a sleep of some other length.
std::optional<uint64_t> ParseDecimal(std::wstring_view text, uint64_t maximum) {
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        const auto digit = static_cast<uint64_t>(c - L'0');
        // Checks for overflow before multiplying. For example, with maximum 4294967295 and text
        // "4294967296", the last digit 6 gives (4294967295 - 6) / 10 = 429496728, which is less
        // than the current 429496729, so the text is rejected.
        if (value > (maximum - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Decimal, negative decimal or 0x hex: a test can ask for -1 as well as 0xC0000005.
std::optional<uint32_t> ParseExitCode(std::wstring_view text) {
    // At most eight hex digits fit 32 bits, so value * 16 cannot overflow. "0x" alone has size 2,
    // falls through to the decimal parse and is rejected there.
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        std::wstring_view digits = text.substr(2);
        if (digits.size() > 8) {
            return std::nullopt;
        }
        uint32_t value = 0;
        for (wchar_t c : digits) {
            std::optional<int> digit = HexDigit(c);
            if (!digit) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<uint32_t>(*digit);
        }
        return value;
    }
    if (!text.empty() && text[0] == L'-') {
        // A magnitude of up to 2^31 is allowed, so -2147483648 maps to 0x80000000.
        std::optional<uint64_t> magnitude = ParseDecimal(text.substr(1), uint64_t{1} << 31);
        if (!magnitude) {
            return std::nullopt;
        }
        // Two's complement by unsigned negation. For example "-1" gives 0u - 1 = 0xFFFFFFFF.
        return static_cast<uint32_t>(0u - static_cast<uint32_t>(*magnitude));
    }
    std::optional<uint64_t> value = ParseDecimal(text, std::numeric_limits<uint32_t>::max());
    if (!value) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*value);
}

// ok stays false, the default in StepResult, so callers only need to test ok.
StepResult Failure(std::wstring error) {
    StepResult result;
    result.error = std::move(error);
    return result;
}

StepResult Success(StepKind kind, std::string bytes = {}, uint32_t value = 0) {
    StepResult result;
    result.ok = true;
    result.step.kind = kind;
    result.step.bytes = std::move(bytes);
    result.step.value = value;
    return result;
}

StepResult ParseWrite(StepKind kind, std::wstring_view text) {
    std::string bytes;
    std::wstring error;
    if (!UnescapeText(text, bytes, error)) {
        return Failure(error);
    }
    // Plain text is limited only by its unescaped byte length, so one long argument cannot pass
    // the limit.
    if (bytes.size() > kMaxStepBytes) {
        return Failure(L"the text is longer than one step may write");
    }
    return Success(kind, std::move(bytes));
}

// "<count>:<text>"
StepResult ParseRepeatedWrite(StepKind kind, std::wstring_view argument) {
    const size_t colon = argument.find(L':');
    if (colon == std::wstring_view::npos) {
        return Failure(L"expected <count>:<text>");
    }
    // The count is capped first and then checked against the unit size by division, so count *
    // size never overflows. For example, a 3-byte unit allows at most 67108864 / 3 = 22369621
    // repeats.
    std::optional<uint64_t> count = ParseDecimal(argument.substr(0, colon), kMaxStepBytes);
    if (!count) {
        return Failure(L"the count is no decimal number up to the step limit");
    }
    std::string unit;
    std::wstring error;
    if (!UnescapeText(argument.substr(colon + 1), unit, error)) {
        return Failure(error);
    }
    if (!unit.empty() && *count > kMaxStepBytes / unit.size()) {
        return Failure(L"count times text is more than one step may write");
    }
    std::string bytes;
    // An empty unit yields zero bytes whatever the count, the same as "out:" with no text.
    if (!unit.empty()) {
        bytes.reserve(unit.size() * *count);
        for (uint64_t i = 0; i < *count; ++i) {
            bytes += unit;
        }
    }
    return Success(kind, std::move(bytes));
}

}  // namespace

bool UnescapeText(std::wstring_view text, std::string& bytes, std::wstring& error) {
    bytes.clear();
    size_t literalStart = 0;
    // Runs of characters between escapes are encoded to UTF-8 as whole runs. Only the escapes add
    // single bytes, so \xHH can produce bytes that are not valid UTF-8.
    auto flushLiteral = [&](size_t end) {
        bytes += Utils::EncodeUtf8(text.substr(literalStart, end - literalStart));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\') {
            continue;
        }
        flushLiteral(i);
        if (i + 1 >= text.size()) {
            error = L"a backslash ends the text; write \\\\ for one backslash";
            return false;
        }
        switch (text[i + 1]) {
            case L'r':
                bytes += '\r';
                break;
            case L'n':
                bytes += '\n';
                break;
            case L't':
                bytes += '\t';
                break;
            case L'\\':
                bytes += '\\';
                break;
            case L'x': {
                std::optional<int> high = i + 2 < text.size() ? HexDigit(text[i + 2]) : std::nullopt;
                std::optional<int> low = i + 3 < text.size() ? HexDigit(text[i + 3]) : std::nullopt;
                if (!high || !low) {
                    error = L"\\x needs two hex digits";
                    return false;
                }
                bytes += static_cast<char>(*high * 16 + *low);
                // Skips the two hex digits. The ++i below then skips the escape letter, so for
                // "a\x41b" the next literal run starts at "b" and the bytes are 61 41 62.
                i += 2;
                break;
            }
            default:
                error = L"unknown escape \\" + std::wstring(1, text[i + 1]) +
                        L"; known are \\r \\n \\t \\\\ \\xHH";
                return false;
        }
        ++i;
        // literalStart now points just past the escape. Consecutive escapes flush an empty run in
        // between.
        literalStart = i + 1;
    }
    flushLiteral(text.size());
    return true;
}

StepResult ParseStep(std::wstring_view text) {
    // Only the first colon splits, so "out:a:b" writes "a:b" and "grandchild:out:x" passes "out:x"
    // on. Without a colon, name is the whole text.
    const size_t colon = text.find(L':');
    const std::wstring_view name = text.substr(0, colon);
    const bool hasArgument = colon != std::wstring_view::npos;
    const std::wstring_view argument = hasArgument ? text.substr(colon + 1) : std::wstring_view();

    if (name == L"flush" || name == L"readin") {
        if (hasArgument) {
            return Failure(std::wstring(name) + L" takes no argument");
        }
        return Success(name == L"flush" ? StepKind::Flush : StepKind::ReadIn);
    }
    // Every step except flush and readin needs a colon, even when its text may be empty, as in
    // "out:".
    if (!hasArgument) {
        return Failure(
            L"unknown step \"" + std::wstring(text) +
            L"\"; expected out: err: outrep: errrep: outfor: random: sleep: close: exit: grandchild: "
            L"flush readin");
    }
    if (name == L"out") {
        return ParseWrite(StepKind::WriteOut, argument);
    }
    if (name == L"err") {
        return ParseWrite(StepKind::WriteErr, argument);
    }
    if (name == L"outrep") {
        return ParseRepeatedWrite(StepKind::WriteOut, argument);
    }
    if (name == L"errrep") {
        return ParseRepeatedWrite(StepKind::WriteErr, argument);
    }
    if (name == L"outfor") {
        const size_t split = argument.find(L':');
        std::optional<uint64_t> ms =
            split == std::wstring_view::npos
                ? std::nullopt
                : ParseDecimal(argument.substr(0, split), std::numeric_limits<uint32_t>::max());
        // split is npos only when ms is empty, so the substr below always starts past a real
        // colon.
        if (!ms) {
            return Failure(L"outfor: expected <milliseconds>:<text>");
        }
        StepResult write = ParseWrite(StepKind::WriteOutFor, argument.substr(split + 1));
        // An empty text would make WriteFor call WriteFile with zero bytes for the whole duration.
        // A parse error in the text is returned unchanged below, with value set but unused.
        if (write.ok && write.step.bytes.empty()) {
            return Failure(L"outfor: needs a text to write");
        }
        write.step.value = static_cast<uint32_t>(*ms);
        return write;
    }
    if (name == L"grandchild") {
        // The inner step is parsed only to reject a bad script up front. The step stored is the
        // raw argument text, re-encoded as UTF-8, which the grandchild parses again, so nested
        // grandchild steps also work.
        const StepResult inner = ParseStep(argument);
        if (!inner.ok) {
            return Failure(L"grandchild: " + inner.error);
        }
        return Success(StepKind::StartGrandchild, Utils::EncodeUtf8(argument));
    }
    if (name == L"random") {
        std::optional<uint64_t> count = ParseDecimal(argument, kMaxStepBytes);
        if (!count) {
            return Failure(L"random: needs a decimal byte count up to the step limit");
        }
        // random reuses WriteOut with precomputed bytes, so it is written in one call like out.
        return Success(StepKind::WriteOut, PseudoRandomBytes(static_cast<size_t>(*count)));
    }
    if (name == L"sleep") {
        // The limit stops one below the DWORD maximum, because Sleep treats 0xFFFFFFFF as INFINITE
        // and would never return.
        std::optional<uint64_t> ms = ParseDecimal(argument, std::numeric_limits<uint32_t>::max() - 1);
        if (!ms) {
            return Failure(L"sleep: needs decimal milliseconds");
        }
        return Success(StepKind::Sleep, {}, static_cast<uint32_t>(*ms));
    }
    if (name == L"close") {
        if (argument == L"out") {
            return Success(StepKind::CloseOut);
        }
        if (argument == L"err") {
            return Success(StepKind::CloseErr);
        }
        return Failure(L"close: takes out or err");
    }
    if (name == L"exit") {
        std::optional<uint32_t> code = ParseExitCode(argument);
        if (!code) {
            return Failure(L"exit: needs a decimal, negative decimal or 0x hex code of 32 bits");
        }
        return Success(StepKind::Exit, {}, *code);
    }
    return Failure(L"unknown step \"" + std::wstring(name) + L"\"");
}

std::string PseudoRandomBytes(size_t count) {
    // SplitMix64: tiny, fully specified, and the same everywhere, unlike the standard
    // library's distributions.
    uint64_t state = 0x4c756d6976616e65ull;
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        // Each round yields 64 bits, emitted least significant byte first. For example, count 10
        // uses one full output and the first 2 bytes of the next. The sequence does not depend on
        // count, which gives the prefix property.
        state += 0x9e3779b97f4a7c15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        for (int shift = 0; shift < 64 && bytes.size() < count; shift += 8) {
            bytes += static_cast<char>((z >> shift) & 0xff);
        }
    }
    return bytes;
}

std::vector<std::wstring> ScriptFileSteps(std::string_view content) {
    std::vector<std::wstring> steps;
    constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";
    // A byte order mark is skipped only at the very start of the content.
    size_t start = content.substr(0, byteOrderMark.size()) == byteOrderMark ? byteOrderMark.size() : 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        std::string_view line = content.substr(start, end - start);
        // Dropping a trailing "\r" makes "\r\n" files parse like "\n" files. A line holding only
        // "\r" becomes empty and is skipped.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() != '#') {
            steps.push_back(Utils::DecodeUtf8(line));
        }
        // After the last line, end + 1 reaches or passes content.size() and the loop stops. A
        // trailing newline therefore adds no empty step.
        start = end + 1;
    }
    return steps;
}

}  // namespace FakeChild
