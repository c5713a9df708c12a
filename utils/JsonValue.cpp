/*
 * Holds one JsonValue: the static factories set the type tag and one payload field, Find looks up
 * members of an object, and ToInt and ToText give scalars the int and text forms that skin files
 * use. Only the field that matches type_ carries meaning; the others stay at their defaults.
 */
#include "utils/JsonValue.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

namespace Utils {

namespace {

// 17 significant digits give back the same double; a whole number keeps a ".0" so that it
// still reads as a real. Some C libraries write the locale's decimal comma.
std::string RealText(double value) {
    char buffer[40];
    // snprintf returns the length it needed, which can exceed the buffer, so the length is clamped
    // to 39, and a negative result gives empty text. For example, 0.1 writes
    // "0.10000000000000001", while 3.0 writes "3" and then gains ".0".
    const int length = std::snprintf(buffer, sizeof buffer, "%.17g", value);
    std::string text(buffer, length > 0 ? std::min<std::size_t>(length, sizeof buffer - 1) : 0);
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

}  // namespace

JsonValue JsonValue::Bool(bool value) {
    JsonValue result;
    result.type_ = Type::Bool;
    result.bool_ = value;
    return result;
}

JsonValue JsonValue::Int(int64_t value) {
    JsonValue result;
    result.type_ = Type::Int;
    // The int64_t is stored as its two's-complement bits, and readers cast it back, so -1 is held
    // as 0xFFFFFFFFFFFFFFFF.
    result.bits_ = static_cast<uint64_t>(value);
    return result;
}

JsonValue JsonValue::UInt(uint64_t value) {
    JsonValue result;
    result.type_ = Type::UInt;
    result.bits_ = value;
    return result;
}

JsonValue JsonValue::Real(double value) {
    JsonValue result;
    result.type_ = Type::Real;
    result.real_ = value;
    return result;
}

JsonValue JsonValue::String(std::string value) {
    JsonValue result;
    result.type_ = Type::String;
    result.text_ = std::move(value);
    return result;
}

JsonValue JsonValue::Array(std::vector<Member> items) {
    JsonValue result;
    result.type_ = Type::Array;
    result.children_ = std::move(items);
    return result;
}

JsonValue JsonValue::Object(std::vector<Member> members) {
    JsonValue result;
    result.type_ = Type::Object;
    result.children_ = std::move(members);
    return result;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
    if (type_ != Type::Object)
        return nullptr;
    // Walking from the back finds the last member of a name and stops at the first match.
    for (auto member = children_.rbegin(); member != children_.rend(); ++member) {
        if (member->name == name)
            return &member->value;
    }
    return nullptr;
}

std::optional<int> JsonValue::ToInt() const {
    switch (type_) {
        case Type::Null:
            return 0;
        case Type::Bool:
            return bool_ ? 1 : 0;
        case Type::Int: {
            const auto value = static_cast<int64_t>(bits_);
            if (value < INT_MIN || value > INT_MAX)
                return std::nullopt;
            return static_cast<int>(value);
        }
        case Type::Real:
            // The negated test also refuses NaN, for which both comparisons are false. The cast
            // truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
            if (!(real_ >= static_cast<double>(INT_MIN) && real_ <= static_cast<double>(INT_MAX)))
                return std::nullopt;
            return static_cast<int>(real_);
        default:
            return std::nullopt;  // UInt only holds values above every int64_t
    }
}

std::optional<std::string> JsonValue::ToText() const {
    switch (type_) {
        case Type::Null:
            // Null gives empty text, while Array and Object fall to the default case and give no
            // value.
            return std::string();
        case Type::Bool:
            return std::string(bool_ ? "true" : "false");
        case Type::Int:
            return std::to_string(static_cast<int64_t>(bits_));
        case Type::UInt:
            return std::to_string(bits_);
        case Type::Real:
            return RealText(real_);
        case Type::String:
            return text_;
        default:
            return std::nullopt;
    }
}

}  // namespace Utils
