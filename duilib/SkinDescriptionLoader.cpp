/*
 * Turns a named skin file into bytes and then into text. Entries come from an archive when one is
 * given, otherwise from a disk path, and both are capped at kMaxSkinFileSize and fail with a fixed
 * error text. DecodeSkinText converts the bytes to wide text by the caller's encoding.
 * LoadSkinDescription chains read, decode and markup parse, and leaves any failure before parsing
 * as the markup's error text. LoadSkinData is the raw path for other entries and reports no text.
 */
#include "duilib/SkinDescriptionLoader.h"

#include <string>

#include "duilib/SkinArchive.h"
#include "duilib/SkinFileReader.h"
#include "duilib/SkinMarkup.h"
#include "utils/TextConversion.h"

namespace DuiLib {
namespace {

// UTF-16 units to wide text; where wchar_t is wider, surrogate pairs become one character.
std::wstring FromUtf16Units(const std::vector<uint8_t>& bytes, std::size_t start, bool bigEndian) {
    std::wstring text;
    // Callers pass start 2 only after checking for at least two bytes, so the subtraction cannot
    // wrap; an odd trailing byte is dropped by the loop condition.
    text.reserve((bytes.size() - start) / 2);
    wchar_t pendingHigh = 0;
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        const uint8_t first = bytes[i];
        const uint8_t second = bytes[i + 1];
        // Example: bytes 3D D8 give unit 0xD83D when read little-endian and 0x3DD8 when read
        // big-endian.
        const unsigned unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
        if constexpr (sizeof(wchar_t) == 4) {
            if (pendingHigh != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
                // The high surrogate was already appended as its own character, so it is
                // overwritten rather than a second character added. Example: D83D then DE00 gives
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                text.back() =
                    static_cast<wchar_t>(0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh = 0;
                continue;
            }
            // A unit that is not a high surrogate clears the pending state, so a low surrogate
            // that does not directly follow a high one is kept as a lone unit.
            pendingHigh = unit >= 0xD800 && unit <= 0xDBFF ? static_cast<wchar_t>(unit) : 0;
        }
        // With a two-byte wchar_t every unit, surrogates included, is copied as it is.
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

}  // namespace

bool DecodeSkinText(const std::vector<uint8_t>& bytes, SkinTextEncoding encoding, std::wstring& text) {
    text.clear();
    // The view reads the caller's vector directly and is used only within this call.
    const std::string_view narrow(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (encoding) {
        case SkinTextEncoding::kUtf16:
            if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
                text = FromUtf16Units(bytes, 2, false);
                return true;
            }
            if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
                text = FromUtf16Units(bytes, 2, true);
                return true;
            }
            // UTF-16 without a mark leaves text empty; LoadSkinDescription reports this as
            // "Missing byte-order mark".
            return false;
        case SkinTextEncoding::kAnsi:
            text = Utils::ToWide(narrow, Utils::kCodePageAnsi);
            return true;
        case SkinTextEncoding::kUtf8:
        // Any value outside the enumeration is decoded as UTF-8.
        default:
            text = Utils::ToWide(narrow.substr(narrow.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0),
                                 Utils::kCodePageUtf8);
            return true;
    }
}

bool ReadSkinArchiveFile(const CSkinArchive& archive, std::wstring_view name, std::vector<uint8_t>& bytes,
                         std::wstring& error) {
    bytes.clear();
    uint32_t index = 0;
    uint64_t size = 0;
    // A nonzero return from Find counts as failure; index and size are used only after success.
    if (archive.Find(name, index, size) != 0) {
        error = L"Could not find ziped file";
        return false;
    }
    if (size == 0) {
        error = L"File is empty";
        return false;
    }
    if (size > kMaxSkinFileSize) {
        error = L"File too large";
        return false;
    }
    // The cast cannot lose bits, because size is already no larger than kMaxSkinFileSize.
    bytes.resize(static_cast<std::size_t>(size));
    if (archive.Read(index, bytes.data(), bytes.size()) != 0) {
        // Cleared so that a failed read never hands back a partly filled buffer.
        bytes.clear();
        error = L"Could not unzip file";
        return false;
    }
    return true;
}

bool ReadSkinDiskFile(const std::wstring& path, std::vector<uint8_t>& bytes, std::wstring& error) {
    // The reader clears bytes itself and refuses sizes above kMaxSkinFileSize before reading. Each
    // result maps to one fixed text, and any unknown value is treated as a read failure.
    switch (ReadSkinFile(path, kMaxSkinFileSize, bytes)) {
        case SkinFileReadResult::kOk:
            return true;
        case SkinFileReadResult::kOpenFailed:
            error = L"Error opening file";
            return false;
        case SkinFileReadResult::kEmpty:
            error = L"File is empty";
            return false;
        case SkinFileReadResult::kTooLarge:
            error = L"File too large";
            return false;
        case SkinFileReadResult::kReadFailed:
        default:
            error = L"Could not read file";
            return false;
    }
}

bool LoadSkinDescription(const CSkinArchive* archive, const std::wstring& resourceFolder,
                         std::wstring_view name, SkinTextEncoding encoding, CSkinMarkup& markup) {
    std::vector<uint8_t> bytes;
    std::wstring error;
    // With an archive, the name is looked up only there and the disk is never tried. Without one,
    // the name is appended directly to resourceFolder, so any separator must already end the
    // folder.
    const bool read = archive != nullptr
                          ? ReadSkinArchiveFile(*archive, name, bytes, error)
                          : ReadSkinDiskFile(resourceFolder + std::wstring(name), bytes, error);
    if (!read) {
        markup.SetLastErrorMessage(error);
        return false;
    }
    std::wstring text;
    if (!DecodeSkinText(bytes, encoding, text)) {
        markup.SetLastErrorMessage(L"Missing byte-order mark");
        return false;
    }
    // Parse failures are reported by markup.Load itself; nothing more is set here.
    return markup.Load(text);
}

bool LoadSkinData(const CSkinArchive& archive, std::wstring_view name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint32_t index = 0;
    uint64_t size = 0;
    // Unlike ReadSkinArchiveFile, this does not refuse a zero-size entry; it still reaches Read
    // with an empty buffer and sets no error text.
    if (archive.Find(name, index, size) != 0 || size > kMaxSkinFileSize) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (archive.Read(index, bytes.data(), bytes.size()) != 0) {
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace DuiLib
