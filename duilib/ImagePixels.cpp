#include "duilib/ImagePixels.h"

#include <climits>
#include <memory>

// The one place the decoder is compiled, with internal linkage so that it cannot clash with
// another copy in the same program. Only the formats skins use are built in: every decoder
// left out is one less parser of outside data.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace DuiLib {
namespace {

static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide, "the decoder's own limit must match");

uint32_t StorePixel(const stbi_uc* rgba, bool& alphaChannel) {
    const uint32_t alpha = rgba[3];
    uint32_t red = rgba[0];
    uint32_t green = rgba[1];
    uint32_t blue = rgba[2];
    if (alpha != 255) {
        red = red * alpha / 255;
        green = green * alpha / 255;
        blue = blue * alpha / 255;
        alphaChannel = true;
    }
    return alpha << 24 | red << 16 | green << 8 | blue;
}

}  // namespace

bool DecodeSkinImage(const uint8_t* bytes, std::size_t size, bool hasMask, uint32_t mask, DecodedImage& out) {
    out = DecodedImage{};
    if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const int length = static_cast<int>(size);
    // The header is read first so that a claimed size is refused before anything is
    // allocated for it.
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels) || width <= 0 || height <= 0 ||
        width > kMaxImageSide || height > kMaxImageSide) {
        return false;
    }
    const std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(bytes, length, &width, &height, &channels, 4), &stbi_image_free);
    if (!rgba || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        return false;
    }
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        uint32_t pixel = StorePixel(rgba.get() + i * 4, image.alphaChannel);
        if (hasMask && pixel == mask) {
            pixel = 0;
            image.alphaChannel = true;
        }
        image.pixels[i] = pixel;
    }
    out = std::move(image);
    return true;
}

DecodedImage SolidColorImage(uint32_t argb) {
    DecodedImage image;
    image.width = 1;
    image.height = 1;
    image.pixels.assign(1, argb);
    image.alphaChannel = (argb >> 24) != 0xFF;
    return image;
}

}  // namespace DuiLib
