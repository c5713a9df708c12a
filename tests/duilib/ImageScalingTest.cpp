/*
 * Tests the DPI scaling helpers. DenseVariantName builds the "@2x" twin of a resource path.
 * WantsDenseVariant and ScaledImageLength use a DpiScale to decide whether to load the twin and
 * how long an image of a given pixel count and density is drawn. ResampleImage resizes a
 * DecodedImage of premultiplied pixels. The small helpers at the top build images from raw pixels
 * and read grey levels back. The resampling cases check that a uniform colour survives any size,
 * that shrinking averages the area covered, that growing interpolates, that premultiplied alpha is
 * respected, and that impossible sizes give an empty image.
 */
#include "duilib/ImageScaling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace DuiLib;

namespace {

// Builds an image from the given pixels and sets alphaChannel if any pixel's top byte is not 0xFF.
// The pixel count is not checked against width times height, which lets a test build a broken
// image on purpose.
DecodedImage Image(int width, int height, std::vector<uint32_t> pixels) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    for (uint32_t pixel : image.pixels)
        image.alphaChannel |= (pixel >> 24) != 0xFF;
    return image;
}

// Multiplies in size_t so the pixel count of large sides cannot overflow int.
DecodedImage Uniform(int width, int height, uint32_t pixel) {
    return Image(width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height, pixel));
}

// An opaque grey copies the level into all three colour bytes; level 0x80 gives 0xFF808080.
uint32_t Grey(uint32_t level) {
    return 0xFF000000u | level << 16 | level << 8 | level;
}

// Reads the low byte, which for pixels made by Grey equals the level.
uint32_t Level(uint32_t pixel) {
    return pixel & 0xFF;
}

// The twin inserts "@2x" before the last dot of the final path component, or appends it when that
// component has no dot. Both backslash and slash end a folder name.
TEST(ImageScalingTest, TheTwinsNameHasTwoXBeforeTheExtension) {
    const struct {
        const wchar_t* name;
        const wchar_t* twin;
    } cases[] = {
        {L"res\\common\\btnPrimary_1.png", L"res\\common\\btnPrimary_1@2x.png"},
        {L"res/mainWnd/bg1.png", L"res/mainWnd/bg1@2x.png"},
        {L"logo.png", L"logo@2x.png"},
        {L"a.b.c.png", L"a.b.c@2x.png"},      // only the last extension
        {L"v1.2\\frame", L"v1.2\\frame@2x"},  // a dot in a folder is no extension
        {L"noextension", L"noextension@2x"},
        {L"", L"@2x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DenseVariantName(c.name), c.twin) << c.name;
}

// DpiScale(96) is the base scale and wants no twin. Every higher DPI, even 97, must ask for the
// twin.
TEST(ImageScalingTest, TheTwinIsForEveryScaleAbove96Dpi) {
    EXPECT_FALSE(WantsDenseVariant(DpiScale(96)));
    EXPECT_FALSE(WantsDenseVariant(DpiScale(0)));  // an unreadable DPI is 96
    for (int dpi : {97, 120, 144, 168, 192, 288})
        EXPECT_TRUE(WantsDenseVariant(DpiScale(dpi))) << dpi;
}

// Expected length is pixels divided by density, then scaled by dpi/96. For example, 35 px at
// density 1 and 120 dpi is 35*1.25 = 43.75, and the case expects 44; the 70 px twin at density 2
// gives the same 44. Zero pixels or zero density give 0.
TEST(ImageScalingTest, AnImageTakesTheSizeOfItsUnitsAtTheScale) {
    const struct {
        int pixels, density, dpi, expected;
    } cases[] = {
        {48, 1, 96, 48},  {48, 1, 144, 72}, {96, 2, 144, 72}, {96, 2, 192, 96},
        {96, 2, 120, 60}, {35, 1, 120, 44}, {70, 2, 120, 44}, {600, 1, 192, 1200},
        {16, 2, 96, 8},   {1, 2, 96, 1},   // a twin of 1 pixel still gives 1
        {0, 1, 144, 0},   {5, 0, 144, 0},  // nothing to draw
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaledImageLength(c.pixels, c.density, DpiScale(c.dpi)), c.expected)
            << c.pixels << " px at density " << c.density << ", " << c.dpi << " dpi";
}

// Four colours, including translucent 0x80402010 and fully transparent 0, are resampled from 48x48
// to smaller, equal, larger and differently shaped sizes. Every output pixel must equal the source
// colour exactly, so no rounding in the weighting may drift a uniform value.
TEST(ImageScalingTest, AUniformImageStaysExactlyItsColourAtEverySize) {
    const uint32_t colours[] = {0xFF003B76, 0xFFFFFFFF, 0x80402010, 0x00000000};
    const int sizes[][2] = {{1, 1}, {7, 5}, {48, 48}, {72, 72}, {96, 96}, {13, 200}, {150, 3}};
    for (uint32_t colour : colours) {
        const DecodedImage source = Uniform(48, 48, colour);
        for (const auto& size : sizes) {
            const DecodedImage out = ResampleImage(source, size[0], size[1]);
            ASSERT_EQ(out.width, size[0]);
            ASSERT_EQ(out.height, size[1]);
            for (uint32_t pixel : out.pixels)
                ASSERT_EQ(pixel, colour) << std::hex << colour << " at " << size[0] << "x" << size[1];
        }
    }
}

TEST(ImageScalingTest, ShrinkingAveragesWhatEachPixelCovers) {
    // A twin's sharp edge on a unit boundary stays sharp at 200 % and is shared fairly at 150 %.
    const DecodedImage edge = Image(4, 1, {Grey(0), Grey(0), Grey(255), Grey(255)});
    // Halving 4 pixels to 2 makes each output cover two source pixels of the same level, so 0 and
    // 255 stay exact.
    const DecodedImage half = ResampleImage(edge, 2, 1);
    EXPECT_EQ(Level(half.pixels[0]), 0u);
    EXPECT_EQ(Level(half.pixels[1]), 255u);
    // At 3 pixels each output covers 4/3 of a source pixel. The middle one takes the last third of
    // pixel 1 (level 0) and the first third of pixel 2 (level 255), giving 127.5, which the test
    // expects as 128.
    const DecodedImage threeQuarters = ResampleImage(edge, 3, 1);
    EXPECT_EQ(Level(threeQuarters.pixels[0]), 0u);
    EXPECT_EQ(Level(threeQuarters.pixels[1]), 128u);  // half of each side
    EXPECT_EQ(Level(threeQuarters.pixels[2]), 255u);

    // A one-pixel checker shrunk by two is its mean, not one of its pixels.
    const DecodedImage checker = Image(2, 2, {Grey(0), Grey(200), Grey(200), Grey(0)});
    // The 2x2 checker averages to (0+200+200+0)/4 = 100.
    EXPECT_EQ(Level(ResampleImage(checker, 1, 1).pixels[0]), 100u);
}

TEST(ImageScalingTest, GrowingInterpolatesBetweenPixelCentres) {
    const DecodedImage pair = Image(2, 1, {Grey(0), Grey(255)});
    const DecodedImage grown = ResampleImage(pair, 4, 1);
    ASSERT_EQ(grown.pixels.size(), 4u);
    EXPECT_EQ(Level(grown.pixels[0]), 0u);   // outer pixels keep the edge colours
    EXPECT_EQ(Level(grown.pixels[1]), 64u);  // a quarter of the way
    EXPECT_EQ(Level(grown.pixels[2]), 191u);
    EXPECT_EQ(Level(grown.pixels[3]), 255u);
}

TEST(ImageScalingTest, TranslucentEdgesKeepTheirColour) {
    // Premultiplied white next to nothing: the mixed pixel is half-covered white, never grey.
    const DecodedImage edge = Image(2, 1, {0xFFFFFFFF, 0x00000000});
    const DecodedImage out = ResampleImage(edge, 1, 1);
    ASSERT_TRUE(out.alphaChannel);
    const uint32_t pixel = out.pixels[0];
    EXPECT_EQ(pixel >> 24, 128u);
    EXPECT_EQ((pixel >> 16) & 0xFF, 128u);
    EXPECT_EQ(pixel & 0xFF, 128u);
    // No colour channel ever exceeds its alpha, whatever the rounding.
    const DecodedImage mixed = Image(3, 1, {0x01010101, 0x02020202, 0x00000000});
    for (int width : {1, 2, 4, 5})
        for (uint32_t p : ResampleImage(mixed, width, 1).pixels)
            EXPECT_LE(p & 0xFF, p >> 24) << width;
}

// 6x6 greys at level (i*37)%256. Shrinking to side s makes each output pixel the mean of (6/s)^2
// source pixels, so the output sum times that factor must match the source total to within half a
// level per output pixel.
TEST(ImageScalingTest, ShrinkingByWholeFactorsKeepsTheInk) {
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 6 * 6; ++i)
        pixels.push_back(Grey(static_cast<uint32_t>((i * 37) % 256)));
    const DecodedImage image = Image(6, 6, pixels);
    long total = 0;
    for (uint32_t p : pixels)
        total += Level(p);
    for (int side : {1, 2, 3}) {
        const DecodedImage out = ResampleImage(image, side, side);
        long sum = 0;
        for (uint32_t p : out.pixels)
            sum += Level(p);
        const long scale = (6 / side) * (6 / side);
        EXPECT_NEAR(static_cast<double>(sum * scale), static_cast<double>(total),
                    scale * out.pixels.size() * 0.5)
            << side;
    }
}

TEST(ImageScalingTest, ImpossibleSizesGiveNoImage) {
    // A width or height that is zero, negative or above kMaxImageSide must give width 0 and no
    // pixels.
    const DecodedImage image = Uniform(4, 4, Grey(9));
    for (const auto& size :
         {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 4}, std::pair{kMaxImageSide + 1, 4}}) {
        const DecodedImage out = ResampleImage(image, size.first, size.second);
        EXPECT_EQ(out.width, 0);
        EXPECT_TRUE(out.pixels.empty());
    }
    // An image one pixel short of width times height, and a default empty image, must also give no
    // pixels.
    DecodedImage broken = image;
    broken.pixels.pop_back();  // fewer pixels than its size says
    EXPECT_TRUE(ResampleImage(broken, 8, 8).pixels.empty());
    EXPECT_TRUE(ResampleImage(DecodedImage{}, 8, 8).pixels.empty());
}

}  // namespace
