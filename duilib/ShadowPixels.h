#pragma once
// The picture of a window's drop shadow: premultiplied 32-bit pixels computed from the shape
// of the window (one span per row) and the shadow settings. Kept apart from GDI so that the
// arithmetic, and above all its buffer bounds, can be checked on every platform.

#include <cstdint>
#include <vector>

namespace DuiLib {

// Ranges the shadow's setters accept; a value outside them is refused and the previous one stays.
constexpr int kShadowMaxSize = 20;  // size and both offsets: -20 to 20
constexpr int kShadowMaxSharpness = 20;
constexpr int kShadowMaxDarkness = 255;
// A window larger than this on either side gets no shadow rather than a gigantic bitmap.
constexpr int kShadowMaxSide = 16384;

struct ShadowSettings {
    int size = 0;        // how far the shadow reaches beyond the window on each side
    int sharpness = 5;   // width of the soft edge
    int darkness = 150;  // opacity of the shadow's core
    int xOffset = 5;
    int yOffset = 5;
    uint32_t color = 0;  // red in the lowest byte, then green, then blue; the top byte is unused
};

constexpr bool IsValidShadowSize(int size) {
    return size >= -kShadowMaxSize && size <= kShadowMaxSize;
}
constexpr bool IsValidShadowSharpness(int sharpness) {
    return sharpness >= 0 && sharpness <= kShadowMaxSharpness;
}
constexpr bool IsValidShadowDarkness(int darkness) {
    return darkness >= 0 && darkness <= kShadowMaxDarkness;
}
constexpr bool IsValidShadowOffset(int offset) {
    return offset >= -kShadowMaxSize && offset <= kShadowMaxSize;
}
bool IsValidShadowSettings(const ShadowSettings& settings);

// The pixels [start, end) of one row lie inside the shape; start >= end: none of them.
struct ShadowSpan {
    int start = 0;
    int end = 0;
    bool IsEmpty() const { return start >= end; }
};

// Rows top to bottom, 0xAARRGGBB with the colour premultiplied by alpha (what a per-pixel
// alpha layered window expects).
struct ShadowBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// alpha in the top byte, the colour's parts each times alpha / 255 below it.
uint32_t PremultipliedShadowColor(uint32_t color, int alpha);

// Size of the computed shadow's bitmap around a window of that size: 2 * size wider and
// higher (smaller for a negative size, and then possibly not positive at all).
int ShadowExtent(int windowExtent, const ShadowSettings& settings);

// Computes the shadow of a window of width by height pixels whose shape is rows (one span
// per window row; spans are clipped to the window). The picture is transparent where the
// window covers it, shifted by the offsets. False, with an empty bitmap, when the settings
// are out of range, rows does not hold one span per row, or the bitmap would be empty or
// larger than kShadowMaxSide on a side.
bool ComputeShadowPixels(int width, int height, const std::vector<ShadowSpan>& rows,
                         const ShadowSettings& settings, ShadowBitmap& out);

}  // namespace DuiLib
