#pragma once
// The tokens of the JSON that JsonReader accepts: besides RFC 8259 it knows /* */ and //
// comments. A number token is any run of the characters a number may hold, checked only
// when decoded; a string token runs to the next quote that no backslash escapes.
// Platform-neutral.

#include <cstddef>
#include <string_view>

namespace Utils {

class JsonLexer {
public:
    enum class Kind {
        ObjectBegin,
        ObjectEnd,
        ArrayBegin,
        ArrayEnd,
        String,
        Number,
        True,
        False,
        Null,
        Comma,
        Colon,
        Comment,
        End,  // the end of the text, or a NUL byte between tokens
        Error,
    };
    struct Token {
        Kind kind = Kind::Error;
        std::string_view text;  // the whole token, quotes and comment markers included
    };

    explicit JsonLexer(std::string_view text);

    // Reads the token after any white space; false for an Error token. An Error token
    // consumes its first character, so reading on always makes progress.
    bool Next(Token& token);
    // Skips white space and consumes c when it comes next.
    bool SkipSpacesAndTake(char c);

private:
    char NextChar();
    void SkipSpaces();
    bool TakeRest(std::string_view rest);
    bool SkipComment();
    bool SkipString();
    bool SkipNumber(bool afterSign);
    Kind Classify(char c, bool& ok);

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace Utils
