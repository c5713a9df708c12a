#pragma once
// The language table "language.json": numbered texts with their wording per language tag,
// as UTF-8 JSON, an array of objects such as {"id": 3, "en-US": "Install", "fr-FR": ...}.
// The file comes from a skin a distributor may edit, so anything that is not such a table
// (broken JSON, other types, nesting deep enough to exhaust the reader) leaves the texts
// alone instead of failing. Platform-neutral.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// Text number to its wording in one language, as the window's "%{n}" placeholders use them.
using LanguageTexts = std::map<int, std::wstring>;

constexpr wchar_t kLanguageTableName[] = L"language.json";
// Larger tables are ignored.
constexpr std::size_t kMaxLanguageTableSize = 4194304;

// Adds the wording of every entry in the language tagged tag to texts, a later entry
// replacing an earlier one of the same number. An entry without that language gives an
// empty text, one without "id" number 0; an entry that is not an object, or whose "id" or
// wording has a type that converts to no number or text, is skipped. Returns false and
// leaves texts untouched when json cannot be parsed.
bool ParseLanguageTable(std::string_view json, std::wstring_view tag, LanguageTexts& texts);
