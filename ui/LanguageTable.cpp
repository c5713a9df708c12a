#include "ui/LanguageTable.h"

#include <json/json.h>

#include <exception>
#include <memory>
#include <string>

#include "utils/Utf8.h"

namespace {

// The reader throws on nesting beyond its stack limit; that is a bad table like any other.
bool ParseJson(std::string_view json, Json::Value& root) {
    try {
        const Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(json.data(), json.data() + json.size(), &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

// Only what the reader can convert is taken: asString and asInt throw for the rest.
bool ReadEntry(const Json::Value& entry, const std::string& tag, int& id, std::wstring& text) {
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

}  // namespace

bool ParseLanguageTable(std::string_view json, std::wstring_view tag, LanguageTexts& texts) {
    // Editors save UTF-8 with a byte-order mark; the reader would see it as a stray token.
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
