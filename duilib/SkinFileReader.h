#pragma once
// Reading a whole file from disk into memory, for skin files and archives. The open
// differs per platform (UTF-16 path on Windows, UTF-8 elsewhere); the rest is shared.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DuiLib {

enum class SkinFileReadResult { kOk, kOpenFailed, kEmpty, kTooLarge, kReadFailed };

// Files larger than maxSize are refused without being read.
SkinFileReadResult ReadSkinFile(const std::wstring& path, std::size_t maxSize, std::vector<uint8_t>& bytes);

}  // namespace DuiLib
