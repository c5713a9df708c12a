/*
 * Owns at most one Windows file handle, passed between objects by exchanging it with nullptr, so
 * only one object ever closes it.
 */
#include "download/VerifiedFile.h"

#include <windows.h>

#include <utility>

VerifiedFile::~VerifiedFile() {
    Release();
}

VerifiedFile::VerifiedFile(VerifiedFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

VerifiedFile& VerifiedFile::operator=(VerifiedFile&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

VerifiedFile VerifiedFile::Hold(const std::wstring& path) {
    VerifiedFile held;
    // An empty path holds nothing; the system is not asked to open it.
    if (path.empty())
        return held;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        held.handle_ = file;
    return held;
}

int64_t VerifiedFile::Size() const {
    LARGE_INTEGER size{};
    if (!handle_ || !::GetFileSizeEx(static_cast<HANDLE>(handle_), &size))
        return -1;
    return size.QuadPart;
}

void VerifiedFile::Release() {
    if (handle_)
        ::CloseHandle(static_cast<HANDLE>(handle_));
    // Reset after closing, so a second Release or the destructor does nothing.
    handle_ = nullptr;
}
