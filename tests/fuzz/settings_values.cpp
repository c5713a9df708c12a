// The values of the settings file and of options as text: numbers, booleans and the
// address with its route placeholder.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/InstallerSettings.h"
#include "app/SettingsValues.h"
#include "tests/fuzz/FuzzText.h"

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

// Matches are counted without overlap, since each search resumes past the previous match. For
// example, "aaaa" with "aa" gives 2.
size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::wstring text = FuzzText(data, size);

    const ParsedInt integer = ParseLeadingInt(text);
    // A failed parse must leave the value at 0, never a partial number.
    Check(integer.status == NumberStatus::Ok || integer.value == 0);
    if (integer.status == NumberStatus::Ok) {
        // Printing the parsed value and parsing it again must give back the same number.
        const ParsedInt again = ParseLeadingInt(std::to_wstring(integer.value));
        Check(again.status == NumberStatus::Ok && again.value == integer.value);
    }

    const ParsedDouble number = ParseLeadingDouble(text);
    Check(std::isfinite(number.value));
    Check(number.status == NumberStatus::Ok || number.value == 0.0);
    if (number.status == NumberStatus::Ok) {
        wchar_t shortest[64];
        // Seventeen significant digits are enough for any finite double to read back exactly, and
        // 64 characters hold every such form.
        std::swprintf(shortest, 64, L"%.17g", number.value);
        const ParsedDouble again = ParseLeadingDouble(shortest);
        Check(again.status == NumberStatus::Ok && again.value == number.value);
        // The result is discarded; only a crash on any finite value would count.
        static_cast<void>(Utils::TruncateToInt32(number.value));
    }

    // Only the exact text counts, so "True" or " true" must parse as false.
    Check(ParseSettingsBool(text) == (text == L"true"));

    const std::wstring placeholder = L"${ROUTE}";
    const size_t routes = Count(text, placeholder);
    for (const wchar_t* label : {L"Windows XP", L"Windows 10"}) {
        const std::wstring resolved = ResolveRouteForLabel(text, label);
        // Labels containing "XP" get the _xp route; every other label gets the plain one.
        const std::wstring route = std::wstring(label).find(L"XP") != std::wstring::npos
                                       ? L"download_silent_xp"
                                       : L"download_silent";
        Check(resolved.find(placeholder) == std::wstring::npos);
        // Each placeholder is replaced by the route. For "a${ROUTE}b" (10 chars) under XP: 10 - 8
        // + 18 = 20.
        Check(resolved.size() == text.size() - routes * placeholder.size() + routes * route.size());
    }
    return 0;
}
