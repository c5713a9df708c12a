/*
 * Reads an image specification into an ImageSpec. A value with no '=' is only a file name. Any
 * other value is split by PairReader into key='value' pairs that ApplyPair stores, and the raw
 * text becomes the file name when none of them is file, res or color. CacheKey then gives the text
 * that tells decoded bitmaps apart.
 */
#include "duilib/ImageSpec.h"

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
        const std::size_t keyStart = pos_;
        // Keys run up to '=' or a blank, and blanks may sit on both sides of the '='.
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
        // Values are taken verbatim up to the next quote, so a quote inside one is impossible. An
        // unclosed quote drops the pair and ends the list.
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
bool ApplyPair(ImageSpec& spec, std::wstring_view key, std::wstring_view value) {
    if (key == L"file" || key == L"res") {
        spec.file = value;
        if (spec.isColor) {
            spec.isColor = false;
            spec.resType.clear();
        }
        return true;
    }
    if (key == L"restype") {
        spec.resType = value;
    } else if (key == L"color") {
        spec.file = value;
        spec.resType = L"*COLOR*";
        spec.isColor = true;
        spec.color = ParseSkinColor(value);
        return true;
    } else if (key == L"dest") {
        spec.dest = ParseSkinRect(value);
    } else if (key == L"source") {
        spec.source = ParseSkinRect(value);
    } else if (key == L"corner" || key == L"scale9") {
        spec.corner = ParseSkinRect(value);
    } else if (key == L"mask") {
        spec.hasMask = true;
        spec.mask = ParseSkinColor(value);
    } else if (key == L"fade") {
        // An out-of-range fade is clamped rather than rejected: a parsed 300 becomes 255 and -5
        // becomes 0.
        spec.fade = static_cast<uint8_t>(std::clamp(ParseSkinInt(value), 0, 255));
    } else if (key == L"hole") {
        spec.hole = ParseSkinBool(value);
    } else if (key == L"xtiled") {
        spec.xTiled = ParseSkinBool(value);
    } else if (key == L"ytiled") {
        spec.yTiled = ParseSkinBool(value);
    } else if (key == L"hsl") {
        spec.hsl = ParseSkinBool(value);
    }
    // Every other key, known or not, lands here, so only file, res and color count as naming the
    // image.
    return false;
}

}  // namespace

std::wstring ImageSpec::CacheKey() const {
    std::wstring key = file;
    key += L'|';
    key += resType;
    // Eight uppercase hex digits follow "|mask=", most significant first, so "a.png" with restype
    // "PNG" and mask 0xFF00FF00 keys as "a.png|PNG|mask=FF00FF00".
    if (hasMask) {
        static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
        key += L"|mask=";
        for (int shift = 28; shift >= 0; shift -= 4) {
            key += kHex[(mask >> shift) & 0xF];
        }
    }
    return key;
}

ImageSpec ParseImageSpec(std::wstring_view value) {
    ImageSpec spec;
    // All of the text, blanks included, is taken as the file name.
    if (value.find(L'=') == std::wstring_view::npos) {
        spec.file = value;
        return spec;
    }
    bool namesImage = false;
    PairReader reader(value);
    std::wstring_view key;
    std::wstring_view pairValue;
    while (reader.Next(key, pairValue)) {
        // Empty values such as file='' are ignored and leave the defaults in place.
        if (!pairValue.empty()) {
            // ApplyPair sits left of the || so it is not skipped once namesImage is already true.
            namesImage = ApplyPair(spec, key, pairValue) || namesImage;
        }
    }
    if (!namesImage) {
        spec.file = value;
    }
    return spec;
}

}  // namespace DuiLib
