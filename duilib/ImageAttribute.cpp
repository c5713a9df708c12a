/*
 * Parses an image attribute into an ImageAttribute. Text without '=' is a bare file name;
 * otherwise PairReader yields key='value' pairs and ApplyPair stores each known one. If no pair
 * names the image through file, res or color, the whole text becomes the file name. CacheKey
 * builds the string that identifies the decoded bitmap.
 */
#include "duilib/ImageAttribute.h"

#include <algorithm>

#include "duilib/SkinValues.h"

namespace DuiLib {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

class PairReader {
public:
    explicit PairReader(std::wstring_view text) : text_(text) {}

    // The next key='value' pair; false when the text ends or stops being well formed.
    bool Next(std::wstring_view& key, std::wstring_view& value) {
        if (stopped_) {
            return false;
        }
        SkipBlanks();
        // The key stops at '=' or a blank and may be empty, as in "='x'".
        const std::size_t keyStart = pos_;
        while (pos_ < text_.size() && text_[pos_] != L'=' && !IsBlank(text_[pos_])) {
            ++pos_;
        }
        key = text_.substr(keyStart, pos_ - keyStart);
        SkipBlanks();
        if (!Expect(L'=')) {
            return false;
        }
        SkipBlanks();
        if (!Expect(L'\'')) {
            return false;
        }
        // A value ends at the next quote, so it cannot contain one. With no closing quote, the
        // half-read pair is dropped and reading stops.
        const std::size_t end = text_.find(L'\'', pos_);
        if (end == std::wstring_view::npos) {
            stopped_ = true;
            return false;
        }
        value = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        // Text glued to a closing quote ends the list; what was read so far still counts.
        if (pos_ >= text_.size() || !IsBlank(text_[pos_])) {
            stopped_ = true;
        }
        return true;
    }

private:
    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            ++pos_;
        }
    }

    bool Expect(wchar_t c) {
        if (pos_ >= text_.size() || text_[pos_] != c) {
            // A failed expectation latches stopped_, so later calls return false rather than
            // resuming mid-text.
            stopped_ = true;
            return false;
        }
        ++pos_;
        return true;
    }

    std::wstring_view text_;
    std::size_t pos_ = 0;
    bool stopped_ = false;
};

// Applies one pair; true when it names the image itself (file, res or color).
bool ApplyPair(ImageAttribute& attr, std::wstring_view key, std::wstring_view value) {
    if (key == L"file" || key == L"res") {
        attr.file = value;
        // A file or res after a color turns the image back into a file: the flag and the "*COLOR*"
        // type are both cleared.
        if (attr.isColor) {
            attr.isColor = false;
            attr.resType.clear();
        }
        return true;
    }
    if (key == L"restype") {
        attr.resType = value;
    } else if (key == L"color") {
        attr.file = value;
        attr.resType = L"*COLOR*";
        attr.isColor = true;
        attr.color = ParseSkinColor(value);
        return true;
    } else if (key == L"dest") {
        attr.dest = ParseSkinRect(value);
    } else if (key == L"source") {
        attr.source = ParseSkinRect(value);
    } else if (key == L"corner" || key == L"scale9") {
        attr.corner = ParseSkinRect(value);
    } else if (key == L"mask") {
        attr.hasMask = true;
        attr.mask = ParseSkinColor(value);
    } else if (key == L"fade") {
        attr.fade = static_cast<uint8_t>(std::clamp(ParseSkinInt(value), 0, 255));
    } else if (key == L"hole") {
        attr.hole = ParseSkinBool(value);
    } else if (key == L"xtiled") {
        attr.xTiled = ParseSkinBool(value);
    } else if (key == L"ytiled") {
        attr.yTiled = ParseSkinBool(value);
    } else if (key == L"hsl") {
        attr.hsl = ParseSkinBool(value);
    }
    return false;
}

}  // namespace

std::wstring ImageAttribute::CacheKey() const {
    std::wstring key = file;
    key += L'|';
    key += resType;
    // The mask is appended as eight uppercase hex digits, highest nibble first (0xFF00FF00 gives
    // "|mask=FF00FF00"). The same file decodes to different pixels under another mask, so each
    // mask needs its own key.
    if (hasMask) {
        static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
        key += L"|mask=";
        for (int shift = 28; shift >= 0; shift -= 4) {
            key += kHex[(mask >> shift) & 0xF];
        }
    }
    return key;
}

ImageAttribute ParseImageAttribute(std::wstring_view value) {
    ImageAttribute attr;
    if (value.find(L'=') == std::wstring_view::npos) {
        attr.file = value;
        return attr;
    }
    bool namesImage = false;
    PairReader reader(value);
    std::wstring_view key;
    std::wstring_view pairValue;
    while (reader.Next(key, pairValue)) {
        if (!pairValue.empty()) {
            // ApplyPair runs before the ||, so every later pair is still applied after one has
            // named the image.
            namesImage = ApplyPair(attr, key, pairValue) || namesImage;
        }
    }
    // Example: "dest='0,0,8,8'" names no image, so file becomes that whole string while dest keeps
    // its parsed rectangle.
    if (!namesImage) {
        attr.file = value;
    }
    return attr;
}

}  // namespace DuiLib
