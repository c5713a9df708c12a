// Off Windows: file names are UTF-8 and letter case follows the C library's wide tables.
#include <cstdio>
#include <cwctype>
#include <string>
#include <string_view>

#include "duilib/SkinArchive.h"
#include "utils/TextConversion.h"

namespace DuiLib {

// An empty conversion, from an empty path or one that could not be converted, gives null without
// touching the file system.
std::FILE* OpenSkinFileForReading(const std::wstring& path) {
    const std::string narrow = Utils::ToNarrow(path, Utils::kCodePageUtf8);
    if (narrow.empty()) {
        return nullptr;
    }
    return std::fopen(narrow.c_str(), "rb");
}

// Measures the size by seeking to the end, then rewinds so the caller can read from the start; any
// failing step gives -1.
long long SkinFileSize(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const off_t size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        return -1;
    }
    return static_cast<long long>(size);
}

bool SkinNamesEqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // towlower follows the current C locale and maps one character at a time, so only names of
        // equal length can ever match.
        if (std::towlower(static_cast<std::wint_t>(a[i])) != std::towlower(static_cast<std::wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace DuiLib
