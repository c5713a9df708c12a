#pragma once
// One value of a JSON document as JsonReader reads it. Whole numbers keep their exact
// 64-bit value (signed while it fits, unsigned above that); other numbers are doubles.
// Arrays and objects keep their children in document order, an object's duplicate names
// included. Platform-neutral.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Utils {

class JsonValue {
public:
    enum class Type { Null, Bool, Int, UInt, Real, String, Array, Object };
    struct Member;

    JsonValue() = default;
    static JsonValue Bool(bool value);
    static JsonValue Int(int64_t value);
    static JsonValue UInt(uint64_t value);
    static JsonValue Real(double value);
    static JsonValue String(std::string value);
    // Items without names.
    static JsonValue Array(std::vector<Member> items);
    static JsonValue Object(std::vector<Member> members);

    Type type() const { return type_; }
    // The items of an array or the members of an object; empty for other types.
    const std::vector<Member>& children() const { return children_; }
    // The last member of that name, as a later one replaces an earlier one; nullptr when
    // this is no object or has no such member.
    const JsonValue* Find(std::string_view name) const;

    // The conversions skin files have always had: null is 0 and empty text, true is 1 and
    // "true", numbers are converted when an int holds them (doubles truncated) and written as
    // digits (doubles with 17 significant digits). Arrays and objects convert to nothing.
    std::optional<int> ToInt() const;
    std::optional<std::string> ToText() const;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    uint64_t bits_ = 0;  // Int and UInt
    double real_ = 0.0;
    std::string text_;
    std::vector<Member> children_;
};

struct JsonValue::Member {
    std::string name;
    JsonValue value;
};

}  // namespace Utils
