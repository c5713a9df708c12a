#pragma once
// The language table as jsoncpp's CharReader (default settings) reads it: how the
// installer read it before it had a reader of its own, kept as the reference that our
// reader must agree with. Header-only, so that each test program that compares the two
// takes it without a build change.

#include <json/json.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "ui/LanguageTable.h"
#include "utils/Utf8.h"

namespace JsonCppReference {

// The reader throws on nesting beyond its stack limit; that is a bad table like any other.
inline bool ParseJson(std::string_view json, Json::Value& root) {
    try {
        const Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(json.data(), json.data() + json.size(), &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

// asString and asInt throw for what isConvertibleTo refuses.
inline bool ReadEntry(const Json::Value& entry, const std::string& tag, int& id, std::wstring& text) {
    if (!entry.isObject())
        return false;
    const Json::Value& wording = entry[tag];
    const Json::Value& number = entry["id"];
    if (!wording.isConvertibleTo(Json::stringValue) || !number.isConvertibleTo(Json::intValue))
        return false;
    id = number.asInt();
    text = Utils::DecodeUtf8(wording.asString());
    return true;
}

inline bool ParseLanguageTable(std::string_view json, std::wstring_view tag, LanguageTexts& texts) {
    if (json.substr(0, 3) == "\xEF\xBB\xBF")
        json.remove_prefix(3);
    Json::Value root;
    if (!ParseJson(json, root))
        return false;
    if (!root.isArray() && !root.isObject())
        return true;
    const std::string member = Utils::EncodeUtf8(tag);
    for (const Json::Value& entry : root) {
        int id = 0;
        std::wstring text;
        if (ReadEntry(entry, member, id, text))
            texts.insert_or_assign(id, std::move(text));
    }
    return true;
}

}  // namespace JsonCppReference
