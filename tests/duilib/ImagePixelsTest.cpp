/*
 * Tests DecodeSkinImage and SolidColorImage. PNG bytes built by the test support writer are
 * decoded into a DecodedImage whose pixels are 0xAARRGGBB values with the colour premultiplied by
 * alpha, stored from the top row down. The Decode helper wraps every decode and checks that the
 * returned flag agrees with whether any pixels came out. The cases cover opaque, translucent and
 * palette images, the optional colour mask, refusal of oversized, damaged or foreign input, and
 * the one-pixel image made from a colour.
 */
#include "duilib/ImagePixels.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/PngWriter.h"

using namespace DuiLib;
using TestSupport::RgbaPixel;

namespace {

// Runs the decoder on a byte buffer with an optional mask. The EXPECT ties the boolean result to a
// non-empty pixel vector, so a success without pixels or a failure with pixels fails every test
// that uses this helper. The preset width lets the oversize test see whether failure left the
// field untouched.
DecodedImage Decode(const std::vector<uint8_t>& bytes, bool hasMask = false, uint32_t mask = 0) {
    DecodedImage image;
    image.width = -1;  // must be reset on failure
    const bool ok = DecodeSkinImage(bytes.data(), bytes.size(), hasMask, mask, image);
    EXPECT_EQ(ok, !image.pixels.empty());
    return image;
}

TEST(ImagePixelsTest, OpaquePixelsAreStoredAsTheyAre) {
    // Opaque pixels come out unchanged because premultiplying by 255 leaves every channel as it
    // was; RGB 12,34,56 becomes 0xFF123456. alphaChannel stays false when every pixel is opaque.
    const auto png = TestSupport::EncodePng(2, 1, {{0x12, 0x34, 0x56, 255}, {255, 0, 0, 255}});
    const DecodedImage image = Decode(png);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF123456u, 0xFFFF0000u}));
    EXPECT_FALSE(image.alphaChannel);
}

// Each case is a single-pixel PNG. The expected value is each channel times alpha divided by 255,
// truncated; for white at alpha 128, 255*128/255 = 128, giving 0x80808080. Alpha 0 yields all zero
// whatever the colour.
TEST(ImagePixelsTest, TranslucentPixelsArePremultipliedWithIntegerDivision) {
    const struct {
        RgbaPixel pixel;
        uint32_t stored;
    } cases[] = {
        {{255, 255, 255, 128}, 0x80808080u},
        {{200, 100, 50, 0xB3}, 0xB38C4623u},  // 200*179/255 = 140.4, 100*179/255 = 70.2, 50*179/255 = 35.1
        {{255, 1, 254, 1}, 0x01010000u},      // 254*1/255 = 0
        {{9, 9, 9, 0}, 0x00000000u},
    };
    for (const auto& c : cases) {
        const DecodedImage image = Decode(TestSupport::EncodePng(1, 1, {c.pixel}));
        ASSERT_EQ(image.pixels.size(), 1u);
        EXPECT_EQ(image.pixels[0], c.stored) << std::hex << c.stored;
        EXPECT_TRUE(image.alphaChannel);
    }
}

// The skin's images are palette PNGs wherever they have few colours.
TEST(ImagePixelsTest, PaletteImagesDecodeToTheirColoursAndAlpha) {
    // The six pixels mix opaque, half, fully transparent and 0xB3 alpha entries, with one colour
    // repeated. Decoding them once as a palette PNG and once as RGBA must give the same size and
    // pixels, so the palette's transparency has to reach the same premultiplied values.
    const std::vector<RgbaPixel> pixels = {{0x12, 0x34, 0x56, 255}, {255, 255, 255, 128}, {0, 0, 0, 0},
                                           {0x12, 0x34, 0x56, 255}, {200, 100, 50, 0xB3}, {255, 0, 0, 255}};
    const DecodedImage palette = Decode(TestSupport::EncodePalettePng(3, 2, pixels));
    EXPECT_EQ(palette.pixels,
              (std::vector<uint32_t>{0xFF123456u, 0x80808080u, 0u, 0xFF123456u, 0xB38C4623u, 0xFFFF0000u}));
    EXPECT_TRUE(palette.alphaChannel);
    const DecodedImage rgba = Decode(TestSupport::EncodePng(3, 2, pixels));
    EXPECT_EQ(palette.width, rgba.width);
    EXPECT_EQ(palette.height, rgba.height);
    EXPECT_EQ(palette.pixels, rgba.pixels);
}

// A 1x3 image holding red 1, 2 and 3 from top to bottom must keep that order in the pixel vector,
// so index 0 is the PNG's top row.
TEST(ImagePixelsTest, RowsAreTopDown) {
    const auto png = TestSupport::EncodePng(1, 3, {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}});
    EXPECT_EQ(Decode(png).pixels, (std::vector<uint32_t>{0xFF010000u, 0xFF020000u, 0xFF030000u}));
}

// The mask is an 0xAARRGGBB value compared with each decoded pixel, and only exact matches become
// 0. Here opaque red matches 0xFFFF0000 and is cleared, while green and the translucent white stay
// as they are.
TEST(ImagePixelsTest, MaskClearsEqualPixelsOnly) {
    const auto png = TestSupport::EncodePng(3, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 128}});
    const DecodedImage masked = Decode(png, true, 0xFFFF0000u);
    EXPECT_EQ(masked.pixels, (std::vector<uint32_t>{0u, 0xFF00FF00u, 0x80808080u}));
    EXPECT_TRUE(masked.alphaChannel);

    // Compared after premultiplying.
    EXPECT_EQ(Decode(png, true, 0x80808080u).pixels[2], 0u);

    // A mask without alpha ("#FF0000") never equals an opaque pixel.
    const auto opaque = TestSupport::EncodePng(1, 1, {{255, 0, 0, 255}});
    // Mask 0x00FF0000 has alpha 0 while the pixel decodes to 0xFFFF0000, so they differ, the pixel
    // is kept and the image still reports no alpha channel.
    const DecodedImage unmasked = Decode(opaque, true, 0x00FF0000u);
    EXPECT_EQ(unmasked.pixels, (std::vector<uint32_t>{0xFFFF0000u}));
    EXPECT_FALSE(unmasked.alphaChannel);
}

// Each side is claimed as width only, as height only and as both, through a PNG header with no
// real image data. Every one must fail with no pixels and a width of 0; 0x7FFFFFFF is the largest
// positive 32-bit value.
TEST(ImagePixelsTest, HugeClaimedSizesAreRefusedBeforeDecoding) {
    for (const uint32_t side : {50000u, static_cast<uint32_t>(kMaxImageSide) + 1, 0x7FFFFFFFu}) {
        const DecodedImage wide = Decode(TestSupport::PngClaimingSize(side, 1));
        EXPECT_TRUE(wide.pixels.empty()) << side;
        EXPECT_EQ(wide.width, 0) << side;
        EXPECT_TRUE(Decode(TestSupport::PngClaimingSize(1, side)).pixels.empty()) << side;
        EXPECT_TRUE(Decode(TestSupport::PngClaimingSize(side, side)).pixels.empty()) << side;
    }
    // At the limit the header is believed, and then the missing data fails the decode.
    EXPECT_TRUE(Decode(TestSupport::PngClaimingSize(kMaxImageSide, 1)).pixels.empty());
    // And a real image at the limit decodes.
    const std::vector<RgbaPixel> row(static_cast<std::size_t>(kMaxImageSide), RgbaPixel{1, 2, 3, 255});
    // A real one-row image exactly kMaxImageSide wide must decode fully; checking the last pixel
    // shows that the whole row was read.
    const DecodedImage limit = Decode(TestSupport::EncodePng(kMaxImageSide, 1, row));
    EXPECT_EQ(limit.width, kMaxImageSide);
    EXPECT_EQ(limit.pixels.back(), 0xFF010203u);
}

// Each buffer must fail: empty input, text, a PNG cut after 30 bytes, a PNG missing its last 20
// bytes, a GIF signature, a BMP signature and a PSD header.
TEST(ImagePixelsTest, NonImagesAndDamagedImagesFail) {
    const auto png = TestSupport::EncodePng(2, 2, std::vector<RgbaPixel>(4, RgbaPixel{1, 2, 3, 255}));
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {'<', 'W', 'i', 'n'},
        std::vector<uint8_t>(png.begin(), png.begin() + 30),
        std::vector<uint8_t>(png.begin(), png.end() - 20),
        {'G', 'I', 'F', '8', '9', 'a'},
        {'B', 'M', 0, 0},
        // A format the decoder is built without (TGA-like bytes, PSD signature).
        {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 3},
    };
    for (const auto& bytes : bad) {
        EXPECT_TRUE(Decode(bytes).pixels.empty()) << bytes.size();
    }
    DecodedImage image;
    // A null data pointer with a nonzero size must be refused, returning false.
    EXPECT_FALSE(DecodeSkinImage(nullptr, 10, false, 0, image));
}

// SolidColorImage makes a 1x1 image that holds the 0xAARRGGBB colour exactly as given, unlike
// decoded images, and sets alphaChannel when that colour's alpha is below 0xFF.
TEST(ImagePixelsTest, SolidColourIsOnePixelAsWritten) {
    const DecodedImage opaque = SolidColorImage(0xFF464251u);
    EXPECT_EQ(opaque.width, 1);
    EXPECT_EQ(opaque.height, 1);
    EXPECT_EQ(opaque.pixels, (std::vector<uint32_t>{0xFF464251u}));
    EXPECT_FALSE(opaque.alphaChannel);
    const DecodedImage translucent = SolidColorImage(0xB3464251u);
    EXPECT_EQ(translucent.pixels, (std::vector<uint32_t>{0xB3464251u}));  // not premultiplied
    EXPECT_TRUE(translucent.alphaChannel);
}

}  // namespace
