#pragma once
// Decoding of skin images into the 32-bit pixels of a top-down DIB: 0xAARRGGBB values
// (blue in the lowest byte), premultiplied unless opaque.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DuiLib {

// Images whose header claims more than this on either side are refused unread.
constexpr int kMaxImageSide = 8192;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, rows top to bottom
    bool alphaChannel = false;     // some pixel is not opaque (or was masked)
};

// PNG, JPEG, BMP or the first GIF frame. False (and an empty image) when the bytes do not
// decode or the image is too large.
bool DecodeSkinImage(const uint8_t* bytes, std::size_t size, bool hasMask, uint32_t mask, DecodedImage& out);

// The 1 by 1 image of a "*COLOR*" resource or a color='...' key.
DecodedImage SolidColorImage(uint32_t argb);

}  // namespace DuiLib
