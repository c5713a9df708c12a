#pragma once
// Finding the language table in the skin archive and reading it for one language: the
// steps before the texts reach the toolkit's text table. Platform-neutral, so the archive
// rules are tested with sanitizers on the host.

#include <string>
#include <string_view>

#include "ui/LanguageTable.h"

namespace DuiLib {
class CSkinArchive;
}

// The archive name the toolkit records for the archive it opened from memory.
constexpr wchar_t kInMemoryArchiveName[] = L"membuffer";

struct LanguageTableRead {
    int index = 0;        // the language applied; 0 when there is no usable table
    bool parsed = false;  // the table was JSON, so texts hold its wording for index
    LanguageTexts texts;
};

// Reads "language.json" (any letter case) from archive, which may be null. A missing,
// empty, unreadable or oversized table gives index 0 and no texts; a table that is not
// JSON gives the resolved index (ResolveLanguageIndex) and no texts.
LanguageTableRead ReadLanguageTable(const DuiLib::CSkinArchive* archive, int index, std::wstring_view tag);

// The same with the toolkit's archive settings: an archive file named by archiveName
// (relative to resourceFolder) is opened for this read; when there is none, or it cannot
// be opened, the kept-open archive is used. The in-memory marker names no file, so it is
// never looked for on disk.
LanguageTableRead ReadLanguageTable(const std::wstring& archiveName, const std::wstring& resourceFolder,
                                    const DuiLib::CSkinArchive* keptOpen, int index, std::wstring_view tag);
