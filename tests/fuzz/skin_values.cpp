// Integers, sizes, rectangles, colours and booleans of window descriptions.
#include "duilib/SkinValues.h"
#include "tests/fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::wstring text = FuzzText(data, size);
    // Every result is discarded, so a run fails only if a parser crashes or a sanitizer reports an
    // error. The colour parser is run with both false and true.
    static_cast<void>(DuiLib::ParseSkinInt(text));
    static_cast<void>(DuiLib::ParseSkinSize(text));
    static_cast<void>(DuiLib::ParseSkinRect(text));
    static_cast<void>(DuiLib::ParseSkinColor(text, false));
    static_cast<void>(DuiLib::ParseSkinColor(text, true));
    static_cast<void>(DuiLib::ParseSkinBool(text));
    static_cast<void>(DuiLib::ParseSkinBoolNoCase(text));
    return 0;
}
