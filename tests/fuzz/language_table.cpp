// The language table "language.json" of a skin, read for each language of the list in
// turn (the first byte picks the language, the rest is the table).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/LanguageList.h"
#include "ui/LanguageTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view json(reinterpret_cast<const char*>(data + 1), size - 1);
    LanguageTexts texts{{1, L"kept"}};
    const int index = ResolveLanguageIndex(data[0] % (kLanguageCount + 1), std::wstring_view());
    static_cast<void>(ParseLanguageTable(json, LanguageTag(index), texts));
    return 0;
}
