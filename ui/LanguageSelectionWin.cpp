/*
 * Connects the platform-neutral language list and table reader to Windows and the toolkit. The
 * startup language comes from the user's UI language. A table read from the current skin's archive
 * or folder is copied text by text into the toolkit's text table. An installed copy's config.ini
 * can choose which language is loaded. LoadLanguageTable is the one path that reads a table, and
 * LanguageOfInstalledProduct goes through it.
 */
#include <windows.h>

#include "ui/LanguageSelection.h"

#include "duilib/SkinManagerUI.h"
#include "ui/LanguageArchive.h"
#include "ui/LanguageList.h"
#include "utils/Folders.h"
#include "utils/Log.h"

namespace {

constexpr wchar_t kConfigFileName[] = L"config.ini";
// The private-profile read gets a buffer of this many characters, null included; a longer
// value is cut.
constexpr DWORD kLanguageValueLength = 260;

// Expects a non-empty folder, since back() on an empty string is undefined; the only caller checks
// this. A folder already ending in either slash gets no second separator, so "C:\App\" gives
// "C:\App\config.ini".
std::wstring JoinConfigPath(const std::wstring& folder) {
    if (folder.back() == L'\\' || folder.back() == L'/')
        return folder + kConfigFileName;
    return folder + L"\\" + kConfigFileName;
}

}  // namespace

uint16_t UserDisplayLanguage() {
    return static_cast<uint16_t>(::GetUserDefaultUILanguage());
}

int StartupLanguageIndex(int32_t settingsIndex) {
    return InitialLanguageIndex(settingsIndex, UserDisplayLanguage());
}

int ApplyLanguageTable(const LanguageTableRead& read) {
    for (const auto& [id, text] : read.texts)
        DuiLib::CSkinManagerUI::AddMultiLanguageString(id, text);
    return read.index;
}

int LoadLanguageTable(int index, const std::wstring& tag) {
    using DuiLib::CSkinManagerUI;
    const LanguageTableRead read =
        ReadLanguageTable(CSkinManagerUI::GetArchiveName(), CSkinManagerUI::GetResourceFolder(),
                          CSkinManagerUI::GetArchive(), index, tag);
    UTILS_LOG_LINE(L"index=[%d] tag=[%s] applied=[%d] texts=[%d]", index, tag.c_str(), read.index,
                   static_cast<int>(read.texts.size()));
    return ApplyLanguageTable(read);
}

std::wstring ReadInstalledProductLanguage(const std::wstring& folder) {
    // An empty folder would make the name relative to wherever the process happens to be.
    if (folder.empty())
        return std::wstring();
    const std::wstring path = JoinConfigPath(folder);
    if (!Utils::IsFile(path))
        return std::wstring();
    // Zero-filled so that a failed read still yields an empty string.
    wchar_t value[kLanguageValueLength] = {};
    ::GetPrivateProfileStringW(L"Install", L"Language", kFallbackLanguageTag, value, kLanguageValueLength,
                               path.c_str());
    return value;
}

int LanguageOfInstalledProduct(const std::wstring& folder) {
    // Index 0 matters only when the recorded tag is not in the list. A folder without config.ini
    // gives "", so the first language's table is applied.
    return LoadLanguageTable(0, ReadInstalledProductLanguage(folder));
}
