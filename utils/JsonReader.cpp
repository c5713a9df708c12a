/*
 * Builds a JsonValue tree from text by recursive descent over JsonLexer tokens. Read makes a
 * reader, ReadValue acts on one token, and ReadArray and ReadObject call back into it with the
 * depth raised by one. Helpers in the unnamed namespace decode a token once its kind is known:
 * they turn escapes into UTF-8 and choose between an exact integer and a double. The lexer is the
 * reader's only state, and each reader serves a single Read call. Any failure returns false all
 * the way up, and Read turns it into no value.
 */
#include "utils/JsonReader.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "utils/DecimalNumber.h"

namespace Utils {

namespace {

using Kind = JsonLexer::Kind;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Code points below 0x80 take one byte, below 0x800 two, below 0x10000 three, and the rest four.
// For example, U+00E9 becomes 0xC0|3 = 0xC3 followed by 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Four hex digits at pos.
bool ReadHex4(std::string_view text, std::size_t& pos, uint32_t& value) {
    if (text.size() - pos < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text[pos++];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // For "00e9" the value runs 0, 0, 14, 233, giving 0xE9.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

// After "\u" at pos. A high surrogate takes the next escape as its other half, whatever its
// value.
bool ReadUnicodeEscape(std::string_view text, std::size_t& pos, std::string& out) {
    uint32_t code;
    if (!ReadHex4(text, pos, code))
        return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
        uint32_t low;
        // The second half needs six more characters: a backslash, a 'u' and four hex digits.
        if (text.size() - pos < 6 || text[pos] != '\\' || text[pos + 1] != 'u')
            return false;
        pos += 2;
        if (!ReadHex4(text, pos, low))
            return false;
        code = 0x10000 + ((code & 0x3FF) << 10) + (low & 0x3FF);
    }
    AppendUtf8(out, code);
    return true;
}

bool DecodeString(std::string_view token, std::string& out) {
    // The token includes both quotes, which are cut off here; pos then counts within the inner
    // text.
    const std::string_view text = token.substr(1, token.size() - 2);
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c != '\\') {
            // Every byte other than a backslash is copied unchecked, including control characters
            // and non-ASCII bytes.
            out += c;
            continue;
        }
        // A backslash with nothing after it inside the quotes is refused rather than read past the
        // end.
        if (pos == text.size())
            return false;
        switch (const char escape = text[pos++]) {
            case '"':
            case '/':
            case '\\':
                out += escape;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!ReadUnicodeEscape(text, pos, out))
                    return false;
                break;
            default:
                return false;
        }
    }
    return true;
}

// The characters of token that count as a decimal number, in the order a stream extractor
// of the "C" locale takes them: a sign, leading zeros folded into one, at most one point
// before the exponent, and "e" only after a digit. It stops at the first other character.
std::string NumberCharacters(std::string_view token) {
    std::string out;
    std::size_t pos = 0;
    bool digits = false, point = false, exponent = false;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-'))
        out += token[pos++];
    // A run of leading zeros keeps a single '0', so "0007.5" becomes "07.5".
    for (; pos < token.size() && token[pos] == '0'; ++pos) {
        if (!digits)
            out += '0';
        digits = true;
    }
    while (pos < token.size()) {
        const char c = token[pos];
        if (c == '.' && !point && !exponent) {
            out += '.';
            point = true;
        } else if (IsDigit(c)) {
            out += c;
            digits = true;
        } else if ((c == 'e' || c == 'E') && digits && !exponent) {
            out += 'e';
            exponent = true;
            if (pos + 1 < token.size() && (token[pos + 1] == '+' || token[pos + 1] == '-'))
                out += token[++pos];
        } else {
            break;
        }
        ++pos;
    }
    return out;
}

// The whole of the extracted characters must be a number; too large a number is no value,
// too small a one is a zero.
bool DecodeReal(std::string_view token, JsonValue& value) {
    // The length check below is against the extracted characters, not against the whole token.
    const std::string number = NumberCharacters(token);
    std::string_view text = number;
    // A leading plus is dropped, so the text passed on starts with a minus, a digit or a point.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    const DecimalPrefix parsed = ParseDecimalPrefix(text);
    if (parsed.status == DecimalStatus::NoNumber || parsed.status == DecimalStatus::Overflow ||
        parsed.length != text.size())
        return false;
    // Underflow keeps the sign of the text, so "-1e-999" gives -0.0 and "1e-999" gives 0.0.
    if (parsed.status == DecimalStatus::Underflow)
        value = JsonValue::Real(text[0] == '-' ? -0.0 : 0.0);
    else
        value = JsonValue::Real(parsed.value);
    return true;
}

// Whole numbers that a 64-bit integer holds stay exact; the rest are read as doubles.
bool DecodeNumber(std::string_view token, JsonValue& value) {
    // Only a minus is taken as a sign. A plus, a point or an exponent is not a digit, so the loop
    // sends such a token to DecodeReal.
    const bool negative = !token.empty() && token[0] == '-';
    // The limit for negatives is 2^63, so that the magnitude of the smallest int64_t still fits;
    // otherwise it is 2^64-1.
    const uint64_t limit = negative ? uint64_t{1} << 63 : std::numeric_limits<uint64_t>::max();
    uint64_t magnitude = 0;
    for (std::size_t pos = negative ? 1 : 0; pos < token.size(); ++pos) {
        const char c = token[pos];
        if (!IsDigit(c))
            return DecodeReal(token, value);
        const auto digit = static_cast<uint64_t>(c - '0');
        // This tests magnitude*10+digit > limit without overflowing. With limit
        // 18446744073709551615, magnitude 1844674407370955161 accepts digit 5 but not 6, so
        // 18446744073709551616 goes to DecodeReal.
        if (magnitude > (limit - digit) / 10)
            return DecodeReal(token, value);
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        value = JsonValue::Int(magnitude == uint64_t{1} << 63 ? std::numeric_limits<int64_t>::min()
                                                              : -static_cast<int64_t>(magnitude));
    else if (magnitude <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        value = JsonValue::Int(static_cast<int64_t>(magnitude));
    else
        value = JsonValue::UInt(magnitude);
    return true;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    // The three-byte UTF-8 mark is removed once, and only at the very start.
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

}  // namespace

JsonReader::JsonReader(std::string_view text) : lexer_(WithoutByteOrderMark(text)) {}

std::optional<JsonValue> JsonReader::Read(std::string_view text) {
    JsonReader reader(text);
    JsonValue root;
    // The root is returned only when the whole tree was built; a partly read tree is thrown away.
    if (!reader.ReadValue(root, 1))
        return std::nullopt;
    return root;
}

bool JsonReader::NextSkippingComments(JsonLexer::Token& token) {
    bool ok;
    do {
        ok = lexer_.Next(token);
    } while (ok && token.kind == Kind::Comment);
    return ok;
}

bool JsonReader::ReadValue(JsonValue& value, std::size_t depth) {
    if (depth > kMaxDepth)
        return false;
    JsonLexer::Token token;
    // The result is not checked because an Error token falls to the default case below and fails
    // there; End does too, so an empty text gives no value.
    NextSkippingComments(token);
    switch (token.kind) {
        case Kind::ObjectBegin:
            return ReadObject(value, depth);
        case Kind::ArrayBegin:
            return ReadArray(value, depth);
        case Kind::Number:
            return DecodeNumber(token.text, value);
        case Kind::String: {
            std::string text;
            if (!DecodeString(token.text, text))
                return false;
            value = JsonValue::String(std::move(text));
            return true;
        }
        case Kind::True:
        case Kind::False:
            value = JsonValue::Bool(token.kind == Kind::True);
            return true;
        case Kind::Null:
            // A default-constructed value is Null.
            value = JsonValue();
            return true;
        default:
            return false;
    }
}

// "]" may follow "[" or a comma directly, but not after a comment.
bool JsonReader::ReadArray(JsonValue& value, std::size_t depth) {
    std::vector<JsonValue::Member> items;
    // Checking for ']' before each item is what accepts both "[]" and "[1,]". Items are stored as
    // Members with empty names.
    while (!lexer_.SkipSpacesAndTake(']')) {
        JsonValue::Member item;
        if (!ReadValue(item.value, depth + 1))
            return false;
        items.push_back(std::move(item));
        JsonLexer::Token separator;
        // Anything other than a comma or ']' after an item fails, including End, so "[1" gives no
        // value.
        if (!NextSkippingComments(separator) ||
            (separator.kind != Kind::Comma && separator.kind != Kind::ArrayEnd))
            return false;
        if (separator.kind == Kind::ArrayEnd)
            break;
    }
    value = JsonValue::Array(std::move(items));
    return true;
}

// After a member's value: a comma or "}", or comments followed by any one token, which
// then stands for the comma (this is how skin files have always been read).
bool JsonReader::ReadMemberEnd(bool& last) {
    JsonLexer::Token token;
    if (!lexer_.Next(token) ||
        (token.kind != Kind::ObjectEnd && token.kind != Kind::Comma && token.kind != Kind::Comment))
        return false;
    // Comments are skipped with Next directly rather than NextSkippingComments, so the first token
    // after them is kept and decides whether the object ends.
    while (token.kind == Kind::Comment && lexer_.Next(token)) {
    }
    last = token.kind == Kind::ObjectEnd;
    return true;
}

// Names must be strings; no comment may stand between a name and its colon.
bool JsonReader::ReadObject(JsonValue& value, std::size_t depth) {
    std::vector<JsonValue::Member> members;
    for (;;) {
        JsonLexer::Token name;
        if (!NextSkippingComments(name))
            return false;
        // '}' where a name is expected is what accepts both "{}" and a trailing comma as in
        // {"a":1,}.
        if (name.kind == Kind::ObjectEnd)
            break;
        JsonValue::Member member;
        JsonLexer::Token colon;
        // A non-string name, a bad escape, a missing colon or a bad value each fails before the
        // member is stored. The colon is read with Next, so a comment there fails too.
        if (name.kind != Kind::String || !DecodeString(name.text, member.name) || !lexer_.Next(colon) ||
            colon.kind != Kind::Colon || !ReadValue(member.value, depth + 1))
            return false;
        members.push_back(std::move(member));
        bool last = false;
        if (!ReadMemberEnd(last))
            return false;
        if (last)
            break;
    }
    // Members keep document order, duplicates included; Find returns the last one of a name.
    value = JsonValue::Object(std::move(members));
    return true;
}

}  // namespace Utils
