#pragma once
// The fifteen display languages the installer can show, and the conversions between a
// language's position in that list, its tag (handed to the package) and the Windows
// display-language identifier. Platform-neutral.

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kLanguageCount = 15;
// The settings' language index before anyone chose a language.
constexpr int32_t kNoLanguageChosen = -1;
// What the package is told when the selection is not a language of the list.
constexpr wchar_t kFallbackLanguageTag[] = L"en-US";

// The tag at index ("en-US" .. "ru-RU"), or "" when index is not 0 to 14.
std::wstring_view LanguageTag(int index);

// The position of tag in the list (exact, case-sensitive), or -1.
int FindLanguageTag(std::wstring_view tag);

// The list position for a Windows display-language identifier; 0 for every identifier
// the list has no language for (Chinese (PRC), 2052, among them).
int LanguageIndexForDisplayLanguage(uint16_t languageId);

// The language shown first: the one chosen on the command line, else the user's display
// language.
int InitialLanguageIndex(int32_t settingsIndex, uint16_t displayLanguageId);

// The language a table is read for: a tag from the list wins; otherwise index, or 0 when
// index is not a position of the list.
int ResolveLanguageIndex(int index, std::wstring_view tag);

// The tag handed to the package: "" when the window has no language list (the package
// then gets no language switch), the selected language's tag, "en-US" when the selection
// is not a language of the list (no selection, -1).
std::wstring SelectedLanguageTag(bool hasLanguageList, int selectedIndex);
