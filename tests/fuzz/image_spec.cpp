// The image language of image attributes.
#include <cstdlib>

#include "duilib/ImageSpec.h"
#include "tests/fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::wstring text = FuzzText(data, size);
    const DuiLib::ImageSpec spec = DuiLib::ParseImageSpec(text);
    // The file name is always a piece of the value.
    if (text.find(spec.file) == std::wstring::npos && !spec.file.empty()) {
        std::abort();
    }
    static_cast<void>(spec.CacheKey());
    return 0;
}
