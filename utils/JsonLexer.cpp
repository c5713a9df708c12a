/*
 * Cuts a JSON text into tokens one at a time. Next skips white space and reads one character, then
 * Classify either returns a one-character kind or calls a Skip or Take helper that moves pos_ past
 * the rest of the token. All helpers share pos_ over a view of text the caller owns, so that text
 * must outlive the lexer and every token taken from it. Strings, numbers and comments are only
 * delimited here; the reader checks what they contain.
 */
#include "utils/JsonLexer.h"

namespace Utils {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

JsonLexer::JsonLexer(std::string_view text) : text_(text) {}

// 0 at the end without moving, so a NUL byte and the end read alike.
char JsonLexer::NextChar() {
    return pos_ < text_.size() ? text_[pos_++] : '\0';
}

void JsonLexer::SkipSpaces() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        // Only space, tab, CR and LF count as white space; a form feed or a NUL stops the skip,
        // and a NUL then reads as End.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return;
        ++pos_;
    }
}

bool JsonLexer::SkipSpacesAndTake(char c) {
    SkipSpaces();
    // On a mismatch pos_ stays just after the white space, so the following Next starts at that
    // same character.
    if (pos_ >= text_.size() || text_[pos_] != c)
        return false;
    ++pos_;
    return true;
}

bool JsonLexer::TakeRest(std::string_view rest) {
    // substr clamps at the end of the text, so "tr" at the very end compares unequal and fails,
    // leaving pos_ just after the first letter.
    if (text_.substr(pos_, rest.size()) != rest)
        return false;
    pos_ += rest.size();
    return true;
}

// "/*/" counts as a whole comment: the closing "*/" may share the opening star.
bool JsonLexer::SkipComment() {
    const char kind = NextChar();
    if (kind == '*') {
        while (pos_ + 1 < text_.size()) {
            const char c = NextChar();
            if (c == '*' && text_[pos_] == '/')
                break;
        }
        // After the break pos_ sits on the slash, and this call consumes it.
        return NextChar() == '/';
    }
    if (kind != '/')
        return false;
    // A line comment ends at "\n", "\r\n" or a lone "\r", and the line end is consumed. A comment
    // that runs to the end of the text is still complete.
    while (pos_ < text_.size()) {
        const char c = NextChar();
        if (c == '\n')
            break;
        if (c == '\r') {
            if (pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
            break;
        }
    }
    return true;
}

bool JsonLexer::SkipString() {
    char c = '\0';
    // A backslash swallows the character after it, so \" does not end the string; DecodeString
    // checks the escape later.
    while (pos_ < text_.size()) {
        c = NextChar();
        if (c == '\\')
            NextChar();
        else if (c == '"')
            break;
    }
    // c is a quote only when the loop broke on an unescaped quote; running off the end leaves some
    // other character, so an unterminated string gives false.
    return c == '"';
}

// Digits, then a fraction, then an exponent, each part possibly empty. After a sign, "I"
// would start Infinity, which is refused.
bool JsonLexer::SkipNumber(bool afterSign) {
    if (afterSign && pos_ < text_.size() && text_[pos_] == 'I') {
        ++pos_;
        return false;
    }
    auto skipDigits = [this] {
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
    };
    // Each part may be empty, so "-", "1." and "1e" all come out as Number tokens here.
    skipDigits();
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        skipDigits();
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        skipDigits();
    }
    return true;
}

JsonLexer::Kind JsonLexer::Classify(char c, bool& ok) {
    switch (c) {
        case '{':
            return Kind::ObjectBegin;
        case '}':
            return Kind::ObjectEnd;
        case '[':
            return Kind::ArrayBegin;
        case ']':
            return Kind::ArrayEnd;
        case ',':
            return Kind::Comma;
        case ':':
            return Kind::Colon;
        case '\0':
            return Kind::End;
        case '"':
            ok = SkipString();
            return Kind::String;
        case '/':
            ok = SkipComment();
            return Kind::Comment;
        case '-':
        case '+':
            ok = SkipNumber(true);
            return Kind::Number;
        case 't':
            ok = TakeRest("rue");
            return Kind::True;
        case 'f':
            ok = TakeRest("alse");
            return Kind::False;
        case 'n':
            ok = TakeRest("ull");
            return Kind::Null;
        default:
            // A character that starts no token gives Number with ok false, which Next turns into
            // Error. Testing IsDigit first means SkipNumber is never run for it.
            ok = IsDigit(c) && SkipNumber(false);
            return Kind::Number;
    }
}

bool JsonLexer::Next(Token& token) {
    SkipSpaces();
    const std::size_t start = pos_;
    bool ok = true;
    // start is taken before NextChar, so the token text includes its first character. At the end
    // of the text the End token is empty, while a NUL byte gives a one-character token.
    const Kind kind = Classify(NextChar(), ok);
    token.kind = ok ? kind : Kind::Error;
    token.text = text_.substr(start, pos_ - start);
    return ok;
}

}  // namespace Utils
