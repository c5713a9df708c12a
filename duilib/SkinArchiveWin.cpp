// On Windows: files are opened by their UTF-16 path (no detour through the ANSI code page,
// which cannot name every folder), and names compare by the user's locale.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "duilib/SkinArchive.h"

namespace DuiLib {

std::FILE* OpenSkinFileForReading(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) {
        return nullptr;
    }
    return _wfopen(path.c_str(), L"rb");
}

long long SkinFileSize(std::FILE* file) {
    if (_fseeki64(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long long size = _ftelli64(file);
    if (size < 0 || _fseeki64(file, 0, SEEK_SET) != 0) {
        return -1;
    }
    return size;
}

bool SkinNamesEqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.empty() || b.empty()) {
        return a.empty() && b.empty();
    }
    if (a.size() > 0x7FFFFFFF || b.size() > 0x7FFFFFFF) {
        return false;
    }
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace DuiLib
