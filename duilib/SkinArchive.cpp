/*
 * Opens a 7z archive held in memory or read from a file and decompresses every file item at once
 * into the archive's entry table. Size limits bound what a corrupt archive can make it allocate. A
 * small look-ahead stream serves the 7z reader straight from the caller's bytes. OpenMemory parses
 * the archive, ExtractAll copies each item's bytes and converts its UTF-16 name, and then the
 * reader's state is freed, so Find and Read only ever work on the copied entries. The CRC table is
 * built once per process before the first archive is opened.
 */
#include "duilib/SkinArchive.h"

#include <cstring>
#include <mutex>

#include "duilib/SkinFileReader.h"

extern "C" {
#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
}

namespace DuiLib {
namespace {

// A corrupt or hostile archive may claim any size; these bound what opening it may
// allocate. Real skins are a few megabytes.
constexpr std::size_t kMaxItemSize = 256u << 20;
// Caps four things: the sum of extracted item sizes, any folder's unpacked size, each block the
// reader asks to allocate, and the size of a skin file read from disk.
constexpr uint64_t kMaxTotalSize = 512u << 20;

// The reader's allocator, refusing single blocks beyond the total limit so that a claimed
// size never reaches malloc (which sanitizers and small address spaces would not survive).
void* BoundedAlloc(ISzAllocPtr, size_t size) {
    // Example: a claimed 600 MB block gets null here, so the reader's open or extract fails
    // instead of reaching malloc.
    return size > kMaxTotalSize ? nullptr : SzAlloc(nullptr, size);
}
void BoundedFree(ISzAllocPtr, void* address) {
    SzFree(nullptr, address);
}
const ISzAlloc kAllocator = {&BoundedAlloc, &BoundedFree};

// The reader's look-ahead stream over bytes in memory: looking is just pointing into them.
struct MemoryLookStream {
    ILookInStream vt;
    const Byte* data;
    size_t size;
    size_t pos;
};

// Valid only because vt is the first member of MemoryLookStream, so the interface pointer is also
// the address of the whole struct.
MemoryLookStream* FromVt(ILookInStreamPtr p) {
    return reinterpret_cast<MemoryLookStream*>(const_cast<ILookInStream*>(p));
}

// Looking does not move pos; *size shrinks to what remains, so it becomes 0 at the end of the
// bytes.
SRes MemoryLook(ILookInStreamPtr p, const void** buf, size_t* size) {
    MemoryLookStream* stream = FromVt(p);
    const size_t available = stream->size - stream->pos;
    if (*size > available) {
        *size = available;
    }
    *buf = stream->data + stream->pos;
    return SZ_OK;
}

// A skip past the end fails and leaves pos unchanged, which keeps size - pos from wrapping in the
// other callbacks.
SRes MemorySkip(ILookInStreamPtr p, size_t offset) {
    MemoryLookStream* stream = FromVt(p);
    if (offset > stream->size - stream->pos) {
        return SZ_ERROR_INPUT_EOF;
    }
    stream->pos += offset;
    return SZ_OK;
}

// A read at the end is short rather than an error: with 10 bytes left, asking for 64 copies 10 and
// sets *size to 10.
SRes MemoryRead(ILookInStreamPtr p, void* buf, size_t* size) {
    MemoryLookStream* stream = FromVt(p);
    const size_t available = stream->size - stream->pos;
    if (*size > available) {
        *size = available;
    }
    if (*size > 0) {
        std::memcpy(buf, stream->data + stream->pos, *size);
    }
    stream->pos += *size;
    return SZ_OK;
}

// The target is measured from the start, from pos or from the end. It must land within 0..size.
// Example with size 100 and pos 40: SZ_SEEK_CUR +70 gives 110 and fails, while SZ_SEEK_END -100
// gives 0.
SRes MemorySeek(ILookInStreamPtr p, Int64* pos, ESzSeek origin) {
    MemoryLookStream* stream = FromVt(p);
    Int64 base = 0;
    if (origin == SZ_SEEK_CUR) {
        base = static_cast<Int64>(stream->pos);
    } else if (origin == SZ_SEEK_END) {
        base = static_cast<Int64>(stream->size);
    }
    const Int64 target = base + *pos;
    if (*pos > static_cast<Int64>(stream->size) || target < 0 || target > static_cast<Int64>(stream->size)) {
        return SZ_ERROR_READ;
    }
    stream->pos = static_cast<size_t>(target);
    *pos = target;
    return SZ_OK;
}

// The reader's CRC checks need the table. call_once builds it exactly once, even when two archives
// are first opened at the same time.
void InitCrcTableOnce() {
    static std::once_flag once;
    std::call_once(once, [] { CrcGenerateTable(); });
}

// Stops at the first null unit. Where wchar_t has 4 bytes, a surrogate pair becomes one code
// point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate, and
// every unit where wchar_t has 2 bytes, is copied as it stands.
std::wstring FromUtf16(const std::vector<UInt16>& units) {
    std::wstring name;
    name.reserve(units.size());
    for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        const UInt16 unit = units[i];
        if constexpr (sizeof(wchar_t) == 4) {
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                name += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
                ++i;
                continue;
            }
        }
        name += static_cast<wchar_t>(unit);
    }
    return name;
}

// Reads every file item into entries, stopping at the first one that cannot be had.
void ExtractAll(const CSzArEx& db, ILookInStreamPtr stream, std::vector<SkinArchiveEntry>& entries) {
    // The reader's cache across SzArEx_Extract calls. 0xFFFFFFFF means no folder has been decoded
    // yet; items in the same folder reuse the decoded block.
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* block = nullptr;
    size_t blockSize = 0;
    uint64_t total = 0;
    for (UInt32 i = 0; i < db.NumFiles; ++i) {
        if (SzArEx_IsDir(&db, i)) {
            continue;
        }
        const uint64_t size = SzArEx_GetFileSize(&db, i);
        const UInt32 folder = db.FileToFolder[i];
        // The first item over a limit ends extraction; entries keep whatever came before it. The
        // folder check refuses to decode a folder whose whole unpacked block is too large, even
        // when the item itself is small. An item without a folder skips that check.
        if (size > kMaxItemSize || total + size > kMaxTotalSize ||
            (folder != 0xFFFFFFFF && SzAr_GetFolderUnpackSize(&db.db, folder) > kMaxTotalSize)) {
            break;
        }
        // The first call sizes the buffer and the second fills it.
        std::vector<UInt16> units(SzArEx_GetFileNameUtf16(&db, i, nullptr));
        SzArEx_GetFileNameUtf16(&db, i, units.data());

        size_t offset = 0;
        size_t processed = 0;
        // offset and processed locate the item inside the decoded block. A short result ends
        // extraction just as an error does.
        if (SzArEx_Extract(&db, stream, i, &blockIndex, &block, &blockSize, &offset, &processed, &kAllocator,
                           &kAllocator) != SZ_OK ||
            processed != size) {
            break;
        }
        SkinArchiveEntry entry;
        entry.name = FromUtf16(units);
        // Counts wide characters plus the terminator. Find compares this length before comparing
        // the names.
        entry.nameLength = entry.name.size() + 1;
        entry.index = i;
        entry.size = size;
        entry.data.assign(block + offset, block + offset + processed);
        entries.push_back(std::move(entry));
        total += size;
    }
    // Frees the last decoded block once, whether the loop finished or broke off.
    BoundedFree(&kAllocator, block);
}

}  // namespace

// Null or empty input, or bytes that do not parse as an archive, give null. An archive whose
// extraction stopped early is still returned, with the entries read so far, possibly none.
std::unique_ptr<CSkinArchive> CSkinArchive::OpenMemory(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    InitCrcTableOnce();
    // The stream lives only for this call, which is enough because the entries hold their own
    // copies of the data.
    MemoryLookStream stream{
        {&MemoryLook, &MemorySkip, &MemoryRead, &MemorySeek}, static_cast<const Byte*>(bytes), size, 0};
    CSzArEx db;
    SzArEx_Init(&db);
    if (SzArEx_Open(&db, &stream.vt, &kAllocator, &kAllocator) != SZ_OK) {
        // Frees what a failed open may already have allocated.
        SzArEx_Free(&db, &kAllocator);
        return nullptr;
    }
    auto archive = std::make_unique<CSkinArchive>();
    ExtractAll(db, &stream.vt, archive->entries_);
    SzArEx_Free(&db, &kAllocator);
    return archive;
}

std::unique_ptr<CSkinArchive> CSkinArchive::OpenFile(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    // The file is read with the same total limit, so a file too large for the archive to hold is
    // refused before it is parsed.
    if (ReadSkinFile(path, kMaxTotalSize, bytes) != SkinFileReadResult::kOk) {
        return nullptr;
    }
    return OpenMemory(bytes.data(), bytes.size());
}

// Backslashes are turned into slashes first, so "img\bg.png" matches an entry stored as
// "img/bg.png". When two entries match, the first one wins. Returns 1 when no entry matches.
int CSkinArchive::Find(std::wstring_view name, uint32_t& index, uint64_t& size) const {
    std::wstring wanted(name);
    for (wchar_t& c : wanted) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    for (const SkinArchiveEntry& entry : entries_) {
        if (entry.nameLength == wanted.size() + 1 && SkinNamesEqualNoCase(entry.name, wanted)) {
            index = entry.index;
            size = entry.size;
            return 0;
        }
    }
    return 1;
}

// Returns 1 for an unknown index, and 2 for a null or too small buffer, copying nothing in either
// case. An empty entry succeeds without copying.
int CSkinArchive::Read(uint32_t index, void* buffer, std::size_t bufferSize) const {
    for (const SkinArchiveEntry& entry : entries_) {
        if (entry.index == index) {
            if (buffer == nullptr || bufferSize < entry.data.size()) {
                return 2;
            }
            if (!entry.data.empty()) {
                std::memcpy(buffer, entry.data.data(), entry.data.size());
            }
            return 0;
        }
    }
    return 1;
}

// shrink_to_fit also releases the table's capacity; afterwards Find and Read return 1.
void CSkinArchive::Close() {
    entries_.clear();
    entries_.shrink_to_fit();
}

}  // namespace DuiLib
