#pragma once
// Reads JSON the way skin files have always been read, which is more lenient than RFC 8259
// and must stay so for the skins already out there:
//   - /* */ and // comments wherever a value, a member or a separator may come;
//   - a trailing comma before ] or }; a leading UTF-8 byte-order mark;
//   - whatever follows the first complete value is ignored;
//   - control characters inside strings are taken as they are; \u escapes of a surrogate
//     pair combine (a lone low surrogate is written as its three-byte form);
//   - numbers may start with + or with zeros and lack digits after the point; a number
//     that no double holds (1e999) makes the document invalid, one too small becomes 0.
// Anything else that is not JSON, and nesting deeper than kMaxDepth, gives no value.
// Platform-neutral.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "utils/JsonLexer.h"
#include "utils/JsonValue.h"

namespace Utils {

class JsonReader {
public:
    // Values nested deeper than this, the outermost counting as 1, are refused rather than
    // read by a recursion that could exhaust the stack.
    static constexpr std::size_t kMaxDepth = 1000;

    static std::optional<JsonValue> Read(std::string_view text);

private:
    explicit JsonReader(std::string_view text);

    bool NextSkippingComments(JsonLexer::Token& token);
    bool ReadValue(JsonValue& value, std::size_t depth);
    bool ReadArray(JsonValue& value, std::size_t depth);
    bool ReadObject(JsonValue& value, std::size_t depth);
    bool ReadMemberEnd(bool& last);

    JsonLexer lexer_;
};

}  // namespace Utils
