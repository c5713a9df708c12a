/*
 * Reads a whole file through the platform's open and size helpers. The size is checked against the
 * caller's limit before anything is allocated, and each failure maps to one SkinFileReadResult.
 */
#include "duilib/SkinFileReader.h"

#include <cstdio>
#include <memory>

namespace DuiLib {

// Defined in SkinArchiveWin.cpp or SkinArchivePosix.cpp.
std::FILE* OpenSkinFileForReading(const std::wstring& path);
long long SkinFileSize(std::FILE* file);

SkinFileReadResult ReadSkinFile(const std::wstring& path, std::size_t maxSize, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // The deleter closes the file on every return path below.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenSkinFileForReading(path), &std::fclose);
    if (!file) {
        return SkinFileReadResult::kOpenFailed;
    }
    const long long size = SkinFileSize(file.get());
    // A negative size is the helper's failure report and counts as a read failure.
    if (size < 0) {
        return SkinFileReadResult::kReadFailed;
    }
    if (size == 0) {
        return SkinFileReadResult::kEmpty;
    }
    if (static_cast<unsigned long long>(size) > maxSize) {
        return SkinFileReadResult::kTooLarge;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // A short count means the read stopped early; the buffer is cleared so callers see no partial
    // data.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        return SkinFileReadResult::kReadFailed;
    }
    return SkinFileReadResult::kOk;
}

}  // namespace DuiLib
