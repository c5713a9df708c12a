#pragma once
// Loading of window descriptions and plain data files from the skin archive or from the
// resource folder on disk, with the size limit and failure texts the toolkit reports.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace DuiLib {

class CSkinArchive;
class CSkinMarkup;

// Descriptions and data files above this many bytes are refused.
constexpr std::size_t kMaxSkinFileSize = 4194304;

// How the bytes of a description are encoded (the numbers callers pass).
enum class SkinTextEncoding { kUtf8 = 0, kUtf16 = 1, kAnsi = 2 };

// UTF-8 (a leading EF BB BF is dropped), the ANSI code page, or UTF-16, which must start
// with a byte-order mark (FF FE little-endian, FE FF big-endian). False when UTF-16 text
// has no mark.
bool DecodeSkinText(const std::vector<uint8_t>& bytes, SkinTextEncoding encoding, std::wstring& text);

// The whole entry, or false with "Could not find ziped file", "File is empty", "File too
// large" or "Could not unzip file" in error.
bool ReadSkinArchiveFile(const CSkinArchive& archive, std::wstring_view name, std::vector<uint8_t>& bytes,
                         std::wstring& error);

// The whole file, or false with "Error opening file", "File is empty", "File too large" or
// "Could not read file" in error.
bool ReadSkinDiskFile(const std::wstring& path, std::vector<uint8_t>& bytes, std::wstring& error);

// Reads, decodes and parses a description: from the archive when there is one, otherwise
// from resourceFolder + name. A failure before parsing leaves its text as the markup's
// last error message.
bool LoadSkinDescription(const CSkinArchive* archive, const std::wstring& resourceFolder,
                         std::wstring_view name, SkinTextEncoding encoding, CSkinMarkup& markup);

// A data file from the archive, such as the language table; entries above
// kMaxSkinFileSize are refused.
bool LoadSkinData(const CSkinArchive& archive, std::wstring_view name, std::vector<uint8_t>& bytes);

}  // namespace DuiLib
