// The language table "language.json" of a skin, read for each language of the list in
// turn (the first byte picks the language, the rest is the table). Our reader must take
// every table exactly as jsoncpp did, so any difference stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/support/JsonCppLanguageTable.h"
#include "ui/LanguageList.h"
#include "ui/LanguageTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view json(reinterpret_cast<const char*>(data + 1), size - 1);
    const int index = ResolveLanguageIndex(data[0] % (kLanguageCount + 1), std::wstring_view());
    LanguageTexts ours{{1, L"kept"}};
    LanguageTexts reference = ours;
    const bool parsed = ParseLanguageTable(json, LanguageTag(index), ours);
    if (parsed != JsonCppReference::ParseLanguageTable(json, LanguageTag(index), reference) ||
        ours != reference)
        std::abort();
    return 0;
}
