#pragma once
// The Windows side of the language choice: the user's display language, the language an
// installed copy of the product recorded, and loading the language table into the
// toolkit's process-wide text table. UI thread only (the text table has no lock).

#include <cstdint>
#include <string>

#include "ui/LanguageArchive.h"

// Controls whose width follows their text after a language is applied.
inline constexpr const wchar_t* kLanguageFittedControls[] = {L"lbLanguage", L"lbInstallPath", L"backBtn"};

// The user's default display language (a Windows language identifier).
uint16_t UserDisplayLanguage();

// The language shown first: the "-language" index when one was given, else the one that
// matches the user's display language.
int StartupLanguageIndex(int32_t settingsIndex);

// Puts the texts of a table read into the toolkit's text table; returns its language.
int ApplyLanguageTable(const LanguageTableRead& read);

// Reads the skin's language table for the language given by tag (when it is one of the
// list) or index, and puts its texts into the toolkit's text table. Returns the language
// applied, 0 when the skin has no usable table (texts then stay as they are).
int LoadLanguageTable(int index, const std::wstring& tag);

// "Language" of section "Install" in folder\config.ini ("en-US" when the file has none),
// or "" when there is no such file (or no folder).
std::wstring ReadInstalledProductLanguage(const std::wstring& folder);

// Applies the language an installed copy in folder recorded; returns the language applied.
// The caller lays its window out again and selects the language in its list.
int LanguageOfInstalledProduct(const std::wstring& folder);
