// The image language of image attributes.
#include <cstdlib>

#include "duilib/ImageAttribute.h"
#include "tests/fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::wstring text = FuzzText(data, size);
    const DuiLib::ImageAttribute attr = DuiLib::ParseImageAttribute(text);
    // The file name is always a piece of the value.
    if (text.find(attr.file) == std::wstring::npos && !attr.file.empty()) {
        std::abort();
    }
    static_cast<void>(attr.CacheKey());
    return 0;
}
