/*
 * Reads the language table out of the skin archive for one language. The archive overload loads
 * the raw bytes, resolves the index from the tag and parses the JSON. The name-based overload
 * first tries a named archive file and otherwise falls back to the kept-open archive.
 */
#include "ui/LanguageArchive.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "duilib/SkinArchive.h"
#include "duilib/SkinDescriptionLoader.h"
#include "ui/LanguageList.h"

static_assert(kMaxLanguageTableSize == DuiLib::kMaxSkinFileSize,
              "the language table obeys the toolkit's limit for data files");

LanguageTableRead ReadLanguageTable(const DuiLib::CSkinArchive* archive, int index, std::wstring_view tag) {
    LanguageTableRead read;
    std::vector<uint8_t> bytes;
    // Without table bytes, index stays 0 and parsed stays false.
    if (archive == nullptr || !DuiLib::LoadSkinData(*archive, kLanguageTableName, bytes) || bytes.empty())
        return read;
    // The index is resolved only once a table exists, so tag lookups never apply without texts to
    // go with them.
    read.index = ResolveLanguageIndex(index, tag);
    const std::string_view json(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    read.parsed = ParseLanguageTable(json, LanguageTag(read.index), read.texts);
    return read;
}

LanguageTableRead ReadLanguageTable(const std::wstring& archiveName, const std::wstring& resourceFolder,
                                    const DuiLib::CSkinArchive* keptOpen, int index, std::wstring_view tag) {
    // An empty name or the in-memory marker skips the disk lookup entirely.
    if (!archiveName.empty() && archiveName != kInMemoryArchiveName) {
        const std::unique_ptr<DuiLib::CSkinArchive> named =
            DuiLib::CSkinArchive::OpenFile(resourceFolder + archiveName);
        // The named archive is closed when this read returns, through unique_ptr.
        if (named)
            return ReadLanguageTable(named.get(), index, tag);
    }
    return ReadLanguageTable(keptOpen, index, tag);
}
