#pragma once
// CSkinArchive: a 7z archive decompressed once into an in-memory table of its files.
// Lookups compare whole names without regard to letter case, with "\" read as "/".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace DuiLib {

struct SkinArchiveEntry {
    std::wstring name;       // as stored, "/" separated
    std::size_t nameLength;  // UTF-16 units including the terminating null
    uint32_t index;          // item position in the archive
    uint64_t size;
    std::vector<uint8_t> data;
};

class CSkinArchive {
public:
    static std::unique_ptr<CSkinArchive> OpenMemory(const void* bytes, std::size_t size);
    static std::unique_ptr<CSkinArchive> OpenFile(const std::wstring& path);

    // 0 when found (index and size filled), non-zero otherwise.
    int Find(std::wstring_view name, uint32_t& index, uint64_t& size) const;
    // Copies the whole entry into buffer (at least its size); 0 on success.
    int Read(uint32_t index, void* buffer, std::size_t bufferSize) const;
    void Close();

    const std::vector<SkinArchiveEntry>& Entries() const { return entries_; }

private:
    std::vector<SkinArchiveEntry> entries_;
};

// Whole-string comparison without regard to letter case (the system's locale rules on
// Windows).
bool SkinNamesEqualNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace DuiLib
