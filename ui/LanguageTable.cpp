#include "ui/LanguageTable.h"

#include <exception>
#include <map>
#include <optional>
#include <string>

#include "utils/JsonReader.h"
#include "utils/Utf8.h"

namespace {

// Only what converts to a number and a text is taken; other types skip the entry.
bool ReadEntry(const Utils::JsonValue& entry, const std::string& tag, int& id, std::wstring& text) {
    if (entry.type() != Utils::JsonValue::Type::Object)
        return false;
    const Utils::JsonValue absent;
    const Utils::JsonValue* wording = entry.Find(tag);
    const Utils::JsonValue* number = entry.Find("id");
    const std::optional<std::string> utf8 = (wording ? *wording : absent).ToText();
    const std::optional<int> value = (number ? *number : absent).ToInt();
    if (!utf8 || !value)
        return false;
    id = *value;
    text = Utils::DecodeUtf8(*utf8);
    return true;
}

// A table too large for the memory left is as unusable as a broken one.
std::optional<Utils::JsonValue> ReadJson(std::string_view json) {
    try {
        return Utils::JsonReader::Read(json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool ParseLanguageTable(std::string_view json, std::wstring_view tag, LanguageTexts& texts) {
    // Editors save UTF-8 with a byte-order mark; the reader would see it as a stray token.
    if (json.substr(0, 3) == "\xEF\xBB\xBF")
        json.remove_prefix(3);
    const std::optional<Utils::JsonValue> root = ReadJson(json);
    if (!root)
        return false;
    const std::string member = Utils::EncodeUtf8(tag);
    auto store = [&](const Utils::JsonValue& entry) {
        int id = 0;
        std::wstring text;
        if (ReadEntry(entry, member, id, text))
            texts.insert_or_assign(id, std::move(text));
    };
    if (root->type() == Utils::JsonValue::Type::Array) {
        for (const Utils::JsonValue::Member& item : root->children())
            store(item.value);
        return true;
    }
    // An object's members count like an array's items, in the byte order of their names,
    // a later member replacing an earlier one of the same name.
    std::map<std::string_view, const Utils::JsonValue*> byName;
    for (const Utils::JsonValue::Member& member : root->children())
        byName.insert_or_assign(member.name, &member.value);
    for (const auto& [name, entry] : byName)
        store(*entry);
    return true;
}
