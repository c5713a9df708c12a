#pragma once
// A minimal PNG encoder for tests: 8-bit RGBA or palette, no filtering, zlib "stored"
// blocks (as the skin's own images are written), so that tests can make exactly the image
// they need without an image library.

#include <cstdint>
#include <vector>

namespace TestSupport {

struct RgbaPixel {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

// pixels holds width * height values, rows top to bottom.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<RgbaPixel>& pixels);

// The same image with 8-bit palette indices: the distinct pixels in the palette, those that
// are not opaque in a tRNS chunk (pixels with at most 256 distinct values).
std::vector<uint8_t> EncodePalettePng(int width, int height, const std::vector<RgbaPixel>& pixels);

// Signature and an IHDR chunk that claims the given size, followed by a tiny IDAT and
// IEND: a file that only a decoder trusting its header would try to allocate for.
std::vector<uint8_t> PngClaimingSize(uint32_t width, uint32_t height);

}  // namespace TestSupport
