#include "ui/LanguageList.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr std::array<std::wstring_view, kLanguageCount> kTags = {
    L"en-US", L"zh-CN", L"zh-TW", L"id-ID", L"tr-TR", L"de-DE", L"fr-FR", L"es-ES",
    L"pt-PT", L"ja-JP", L"ko-KR", L"pl-PL", L"nl-NL", L"it-IT", L"ru-RU"};

struct DisplayLanguage {
    uint16_t id;
    int index;
};

// Every Spanish variant maps to Spain's tag; Chinese (PRC) has no entry on purpose, so it
// falls through to English like any language the package does not ship.
constexpr DisplayLanguage kDisplayLanguages[] = {
    {1033, 0},  {1028, 2},  {1057, 3},  {1055, 4},  {1031, 5},  {1036, 6},  {1034, 7},
    {2058, 7},  {3082, 7},  {4106, 7},  {5130, 7},  {6154, 7},  {7178, 7},  {8202, 7},
    {9226, 7},  {10250, 7}, {11274, 7}, {12298, 7}, {13322, 7}, {14346, 7}, {15370, 7},
    {16394, 7}, {17418, 7}, {18442, 7}, {19466, 7}, {20490, 7}, {1046, 8},  {1041, 9},
    {1042, 10}, {1045, 11}, {1043, 12}, {2067, 12}, {1040, 13}, {1049, 14}};

bool IsListed(int index) {
    return index >= 0 && index < kLanguageCount;
}

}  // namespace

std::wstring_view LanguageTag(int index) {
    return IsListed(index) ? kTags[static_cast<std::size_t>(index)] : std::wstring_view();
}

int FindLanguageTag(std::wstring_view tag) {
    const auto found = std::find(kTags.begin(), kTags.end(), tag);
    return found == kTags.end() ? -1 : static_cast<int>(std::distance(kTags.begin(), found));
}

int LanguageIndexForDisplayLanguage(uint16_t languageId) {
    for (const DisplayLanguage& language : kDisplayLanguages) {
        if (language.id == languageId)
            return language.index;
    }
    return 0;
}

int InitialLanguageIndex(int32_t settingsIndex, uint16_t displayLanguageId) {
    return settingsIndex == kNoLanguageChosen ? LanguageIndexForDisplayLanguage(displayLanguageId)
                                              : settingsIndex;
}

int ResolveLanguageIndex(int index, std::wstring_view tag) {
    const int found = tag.empty() ? -1 : FindLanguageTag(tag);
    if (found >= 0)
        return found;
    // An unknown tag keeps the index, but never one outside the list: that would read a
    // member no entry has and blank every text.
    return IsListed(index) ? index : 0;
}

std::wstring SelectedLanguageTag(bool hasLanguageList, int selectedIndex) {
    if (!hasLanguageList)
        return std::wstring();
    return std::wstring(IsListed(selectedIndex) ? LanguageTag(selectedIndex) : kFallbackLanguageTag);
}
