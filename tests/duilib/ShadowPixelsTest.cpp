/*
 * Tests ComputeShadowPixels, its range checks and PremultipliedShadowColor. ComputeShadowPixels
 * takes a window size, one ShadowSpan of covered columns per window row and ShadowSettings, and
 * fills a ShadowBitmap that is larger than the window by size on every side. ExpectSoundShadow is
 * checked for every shadow: pixels under the offset window are 0, each pixel is the colour
 * premultiplied by its own alpha, and none is darker than darkness. Other tests pin exact fade
 * values for the skin settings, symmetry, edge shape by sharpness and darkness, span clipping,
 * empty shapes and refusal of bad input.
 */
#include "duilib/ShadowPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace DuiLib;

namespace {

// What every installer skin asks for: size 6, sharpness 10, darkness 20, position 1,1 and
// "#26003B76" (red 0x76, green 0x3B, blue 0x00).
ShadowSettings SkinSettings() {
    ShadowSettings settings;
    settings.size = 6;
    settings.sharpness = 10;
    settings.darkness = 20;
    settings.xOffset = 1;
    settings.yOffset = 1;
    settings.color = 0x26003B76;
    return settings;
}

// One full-width span per row gives a plain rectangular window.
std::vector<ShadowSpan> RectangleRows(int width, int height) {
    return std::vector<ShadowSpan>(static_cast<std::size_t>(height), ShadowSpan{0, width});
}

// A window with elliptic corners of that radius, like a "roundcorner" region.
std::vector<ShadowSpan> RoundedRows(int width, int height, int radius) {
    std::vector<ShadowSpan> rows = RectangleRows(width, height);
    for (int y = 0; y < height; ++y) {
        // Counting from the nearer of the top or bottom edge makes both ends of the window round
        // alike.
        const int fromEdge = std::min(y, height - 1 - y);
        if (fromEdge >= radius)
            continue;
        // dy is the distance from the row's centre to the circle's centre, and each end is inset
        // by radius - sqrt(r^2 - dy^2), rounded. With radius 4 the outermost row has dy 3.5, so
        // the inset is 4 - sqrt(16 - 12.25) = 4 - 1.94 = 2.06, giving 2.
        const double dy = radius - fromEdge - 0.5;
        const int inset = static_cast<int>(std::lround(radius - std::sqrt(radius * radius - dy * dy)));
        rows[y] = ShadowSpan{inset, width - inset};
    }
    return rows;
}

// Alpha is the top byte of a premultiplied pixel.
int Alpha(uint32_t pixel) {
    return static_cast<int>(pixel >> 24);
}

// Builds the failure text with every setting, because the nested loops below would otherwise hide
// which case failed.
std::string Describe(int width, int height, const ShadowSettings& s) {
    return std::to_string(width) + "x" + std::to_string(height) + " size " + std::to_string(s.size) +
           " sharpness " + std::to_string(s.sharpness) + " darkness " + std::to_string(s.darkness) +
           " offset " + std::to_string(s.xOffset) + "," + std::to_string(s.yOffset);
}

// Properties that hold for any shadow: the window hides its own shadow, nothing is darker
// than the core, and every pixel is the colour premultiplied by its own alpha.
void ExpectSoundShadow(const ShadowBitmap& bitmap, int width, int height, const std::vector<ShadowSpan>& rows,
                       const ShadowSettings& s) {
    SCOPED_TRACE(Describe(width, height, s));
    ASSERT_EQ(bitmap.width, width + 2 * s.size);
    ASSERT_EQ(bitmap.height, height + 2 * s.size);
    ASSERT_EQ(bitmap.pixels.size(), static_cast<std::size_t>(bitmap.width) * bitmap.height);
    int covered = 0;
    int wrongColour = 0;
    int tooDark = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        // Maps bitmap row y to the window row over it when the bitmap has a margin of size and the
        // shadow is shifted by yOffset: y - size + yOffset. Columns use the same mapping with
        // xOffset.
        const int windowRow = y - s.size + s.yOffset;
        for (int x = 0; x < bitmap.width; ++x) {
            const uint32_t pixel = bitmap.At(x, y);
            if (windowRow >= 0 && windowRow < height) {
                const int windowX = x - s.size + s.xOffset;
                if (windowX >= rows[windowRow].start && windowX < rows[windowRow].end && pixel != 0)
                    ++covered;
            }
            // Premultiplying the colour by the pixel's own alpha must reproduce the pixel exactly,
            // so no pixel's colour is out of step with its alpha.
            wrongColour += pixel != PremultipliedShadowColor(s.color, Alpha(pixel)) ? 1 : 0;
            tooDark += Alpha(pixel) > s.darkness ? 1 : 0;
        }
    }
    EXPECT_EQ(covered, 0) << "pixels under the window are not transparent";
    EXPECT_EQ(wrongColour, 0) << "pixels that are not the premultiplied shadow colour";
    EXPECT_EQ(tooDark, 0) << "pixels darker than the core";
}

// A 600x400 window with radius 4 corners under the skin settings gives a bitmap of 600 + 2*6 by
// 400 + 2*6.
TEST(ShadowPixelsTest, SkinShadowOfTheMainWindowSurroundsItSoftly) {
    const ShadowSettings s = SkinSettings();
    const std::vector<ShadowSpan> rows = RoundedRows(600, 400, 4);
    ShadowBitmap bitmap;
    ASSERT_TRUE(ComputeShadowPixels(600, 400, rows, s, bitmap));
    EXPECT_EQ(bitmap.width, 612);
    EXPECT_EQ(bitmap.height, 412);
    ExpectSoundShadow(bitmap, 600, 400, rows, s);

    // Along the middle row the shadow fades in over the kernel's radius (10) from the bitmap's
    // edge: alpha = (1 - distance / (sharpness + 1)) * darkness, distance from the shrunk edge.
    // The window, shifted by 1,1, covers shadow columns and rows 5 to 604 and hides that part.
    const int middle = 206;
    for (int x = 0; x <= 10; ++x) {
        // Expected alpha is (1 - (10-x)/11)*20, truncated: x 0 gives 1.8, so 1, and x 4 gives
        // 9.09, so 9. The left side is hidden from column 5 on, while on the right only columns up
        // to 604 are hidden. Column 605 is x 6, where (7/11)*20 = 12.7 truncates to 12, as checked
        // below.
        const int expected = static_cast<int>((1.0 - (10 - x) / 11.0) * 20);
        const bool hiddenLeft = x >= 5;
        const bool hiddenRight = 611 - x < 605;
        EXPECT_EQ(Alpha(bitmap.At(x, middle)), hiddenLeft ? 0 : expected) << "x " << x;
        EXPECT_EQ(Alpha(bitmap.At(611 - x, middle)), hiddenRight ? 0 : expected) << "mirrored x " << x;
        EXPECT_EQ(Alpha(bitmap.At(306, x)), hiddenLeft ? 0 : expected) << "from the top, y " << x;
        EXPECT_EQ(Alpha(bitmap.At(306, 411 - x)), hiddenRight ? 0 : expected) << "from the bottom, y " << x;
    }
    EXPECT_EQ(bitmap.At(605, middle), PremultipliedShadowColor(s.color, 12));
    // Round corners: the corner pixels are farther than the kernel reaches.
    EXPECT_EQ(bitmap.At(0, 0), 0u);
    EXPECT_EQ(bitmap.At(611, 411), 0u);
}

// With no offset, a window symmetric left to right and top to bottom must give a bitmap equal to
// both of its mirror images.
TEST(ShadowPixelsTest, SymmetricWindowWithoutOffsetGivesSymmetricShadow) {
    ShadowSettings s = SkinSettings();
    s.xOffset = 0;
    s.yOffset = 0;
    const std::vector<ShadowSpan> rows = RoundedRows(90, 50, 8);
    ShadowBitmap bitmap;
    ASSERT_TRUE(ComputeShadowPixels(90, 50, rows, s, bitmap));
    ExpectSoundShadow(bitmap, 90, 50, rows, s);
    int asymmetric = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const uint32_t pixel = bitmap.At(x, y);
            asymmetric += pixel != bitmap.At(bitmap.width - 1 - x, y) ? 1 : 0;
            asymmetric += pixel != bitmap.At(x, bitmap.height - 1 - y) ? 1 : 0;
        }
    }
    EXPECT_EQ(asymmetric, 0);
    // A ring all around: every pixel between the bitmap's edge and the window on the middle
    // lines is shadow.
    for (int d = 0; d < 6; ++d) {
        EXPECT_GT(Alpha(bitmap.At(d, 31)), 0) << d;
        EXPECT_GT(Alpha(bitmap.At(51, d)), 0) << d;
    }
}

// Every size, sharpness, darkness and offset at its limits, on windows from nothing to
// smaller than the shadow to ordinary; run with the sanitizers, this also proves that the
// kernel never lands outside the bitmap.
TEST(ShadowPixelsTest, SettingsAtTheirLimitsOnAnyWindowStayInsideTheBitmap) {
    const struct {
        int width;
        int height;
    } windows[] = {{0, 0}, {1, 1}, {3, 3}, {5, 40}, {41, 2}, {64, 64}, {120, 60}};
    // Negative sizes shrink the bitmap below the window's size; -20 on the small windows leaves
    // nothing.
    const int sizes[] = {-20, -6, -1, 0, 1, 6, 20};
    const int sharpnesses[] = {0, 1, 10, 20};
    const int darknesses[] = {0, 1, 255};
    const int offsets[] = {-20, 0, 20};
    for (const auto& window : windows) {
        for (const int radius : {0, 4}) {
            const std::vector<ShadowSpan> rows = RoundedRows(window.width, window.height, radius);
            for (int size : sizes) {
                for (int sharpness : sharpnesses) {
                    for (int darkness : darknesses) {
                        for (int offset : offsets) {
                            ShadowSettings s;
                            s.size = size;
                            s.sharpness = sharpness;
                            s.darkness = darkness;
                            s.xOffset = offset;
                            s.yOffset = -offset;
                            s.color = 0xFFEDF0F4;
                            ShadowBitmap bitmap;
                            const bool made =
                                ComputeShadowPixels(window.width, window.height, rows, s, bitmap);
                            // A bitmap must be made exactly when window plus 2*size is positive in
                            // both directions. For example, 41x2 with size -1 gives 39x0 and is
                            // refused.
                            const bool hasPixels =
                                window.width + 2 * size > 0 && window.height + 2 * size > 0;
                            ASSERT_EQ(made, hasPixels) << Describe(window.width, window.height, s);
                            if (!made) {
                                EXPECT_TRUE(bitmap.pixels.empty());
                                EXPECT_EQ(bitmap.width, 0);
                                continue;
                            }
                            ExpectSoundShadow(bitmap, window.width, window.height, rows, s);
                            // Darkness 0 must leave every pixel 0.
                            if (darkness == 0) {
                                EXPECT_TRUE(std::all_of(bitmap.pixels.begin(), bitmap.pixels.end(),
                                                        [](uint32_t p) { return p == 0; }));
                            }
                        }
                    }
                }
            }
        }
    }
}

// On a 200x100 rectangle with no offset, the middle row from the bitmap's left edge towards the
// window must never get lighter.
TEST(ShadowPixelsTest, DarknessAndSharpnessShapeTheEdge) {
    const struct {
        int sharpness;
        int darkness;
        int size;
    } cases[] = {
        {0, 255, 6},    // hard edge: full core right to the bitmap's edge on the middle row
        {20, 255, 6},   // wide soft edge that starts inside the window
        {10, 20, 6},    // the skins
        {5, 150, 0},    // the defaults of a fresh shadow with a size
        {20, 255, 20},  // everything at its maximum
    };
    for (const auto& c : cases) {
        ShadowSettings s;
        s.size = c.size;
        s.sharpness = c.sharpness;
        s.darkness = c.darkness;
        s.xOffset = 0;
        s.yOffset = 0;
        const std::vector<ShadowSpan> rows = RectangleRows(200, 100);
        ShadowBitmap bitmap;
        ASSERT_TRUE(ComputeShadowPixels(200, 100, rows, s, bitmap));
        SCOPED_TRACE(Describe(200, 100, s));
        ExpectSoundShadow(bitmap, 200, 100, rows, s);
        // Towards the window the shadow never gets lighter, and it is darkest at the window.
        const int middle = bitmap.height / 2;
        for (int x = 1; x < c.size; ++x)
            EXPECT_GE(Alpha(bitmap.At(x, middle)), Alpha(bitmap.At(x - 1, middle))) << "x " << x;
        // The column just outside the window, size - 1, reaches full darkness when sharpness is
        // below size. Otherwise its alpha is (1 - (sharpness - size + 1)/(sharpness + 1)) *
        // darkness, truncated; sharpness 20, size 6 and darkness 255 give (1 - 15/21)*255 = 72.9,
        // so 72. Size 0 has no such column and is skipped.
        if (c.size > 0) {
            EXPECT_EQ(
                Alpha(bitmap.At(c.size - 1, middle)),
                c.sharpness >= c.size
                    ? static_cast<int>((1.0 - (c.sharpness - c.size + 1) / (c.sharpness + 1.0)) * c.darkness)
                    : c.darkness);
        }
    }
}

// Spans from -50 to 90 on a 40-wide window must give the same bitmap as exact spans from 0 to 40,
// so a span reaching past the window counts only within it.
TEST(ShadowPixelsTest, SpansOutsideTheWindowAreClippedToIt) {
    const ShadowSettings s = SkinSettings();
    std::vector<ShadowSpan> wide = RectangleRows(40, 30);
    for (ShadowSpan& row : wide)
        row = ShadowSpan{-50, 90};
    ShadowBitmap clipped;
    ShadowBitmap exact;
    ASSERT_TRUE(ComputeShadowPixels(40, 30, wide, s, clipped));
    ASSERT_TRUE(ComputeShadowPixels(40, 30, RectangleRows(40, 30), s, exact));
    EXPECT_EQ(clipped.pixels, exact.pixels);
}

TEST(ShadowPixelsTest, ShapeWithoutAnyInsidePixelCastsNoShadow) {
    // A start of 60 and an end of 0 cover no column. The bitmap is still made, but every pixel is
    // 0.
    const std::vector<ShadowSpan> rows(50, ShadowSpan{60, 0});
    ShadowBitmap bitmap;
    ASSERT_TRUE(ComputeShadowPixels(60, 50, rows, SkinSettings(), bitmap));
    EXPECT_TRUE(std::all_of(bitmap.pixels.begin(), bitmap.pixels.end(), [](uint32_t p) { return p == 0; }));
}

TEST(ShadowPixelsTest, RefusesSettingsOutsideTheirRangesAndMismatchedRows) {
    const auto with = [](auto change) {
        ShadowSettings s = SkinSettings();
        change(s);
        return s;
    };
    // Each entry moves one field of the skin settings just outside its range. The call must return
    // false and leave the pixels empty. After the loop, 19 rows for a height of 20, a negative
    // width and a width above kShadowMaxSide are refused in the same way.
    const ShadowSettings bad[] = {
        with([](ShadowSettings& s) { s.size = 21; }),      with([](ShadowSettings& s) { s.size = -21; }),
        with([](ShadowSettings& s) { s.sharpness = 21; }), with([](ShadowSettings& s) { s.sharpness = -1; }),
        with([](ShadowSettings& s) { s.darkness = 256; }), with([](ShadowSettings& s) { s.darkness = -1; }),
        with([](ShadowSettings& s) { s.xOffset = 21; }),   with([](ShadowSettings& s) { s.yOffset = -21; }),
    };
    for (const ShadowSettings& s : bad) {
        ShadowBitmap bitmap;
        EXPECT_FALSE(ComputeShadowPixels(20, 20, RectangleRows(20, 20), s, bitmap)) << Describe(20, 20, s);
        EXPECT_TRUE(bitmap.pixels.empty());
    }
    ShadowBitmap bitmap;
    EXPECT_FALSE(ComputeShadowPixels(20, 20, RectangleRows(20, 19), SkinSettings(), bitmap));
    EXPECT_FALSE(ComputeShadowPixels(-1, 20, RectangleRows(20, 20), SkinSettings(), bitmap));
    EXPECT_FALSE(ComputeShadowPixels(kShadowMaxSide + 1, 1, RectangleRows(kShadowMaxSide + 1, 1),
                                     SkinSettings(), bitmap));
    EXPECT_TRUE(bitmap.pixels.empty());
}

// These bounds match what ComputeShadowPixels refuses above: size and offsets from -20 to 20,
// sharpness from 0 to 20, and darkness up to 255.
TEST(ShadowPixelsTest, SetterRangesMatchTheAttributes) {
    EXPECT_TRUE(IsValidShadowSize(6));
    EXPECT_TRUE(IsValidShadowSize(-20));
    EXPECT_TRUE(IsValidShadowSize(20));
    EXPECT_FALSE(IsValidShadowSize(21));
    EXPECT_TRUE(IsValidShadowSharpness(10));
    EXPECT_TRUE(IsValidShadowSharpness(0));
    EXPECT_FALSE(IsValidShadowSharpness(21));
    EXPECT_FALSE(IsValidShadowSharpness(-1));
    EXPECT_TRUE(IsValidShadowDarkness(255));
    EXPECT_FALSE(IsValidShadowDarkness(256));
    EXPECT_TRUE(IsValidShadowOffset(-20));
    EXPECT_FALSE(IsValidShadowOffset(-21));
}

TEST(ShadowPixelsTest, ColourIsPremultipliedWithRedInTheLowestByte) {
    // The outer two colour bytes swap places, so 0xEDF0F4 becomes 0xF4F0ED. The output alpha comes
    // from the argument, not the colour's top byte, and is kept to 255 at most. Each colour byte
    // is multiplied by that alpha and divided by 255, truncated; 0x3B*128/255 = 29.6 gives 0x1D.
    EXPECT_EQ(PremultipliedShadowColor(0xFFEDF0F4, 255), 0xFFF4F0EDu);
    EXPECT_EQ(PremultipliedShadowColor(0xFFEDF0F4, 0), 0u);
    EXPECT_EQ(PremultipliedShadowColor(0x26003B76, 128), 0x803B1D00u);  // 0x76*128/255=59, 0x3B*128/255=29
    EXPECT_EQ(PremultipliedShadowColor(0x00FFFFFF, 300), 0xFFFFFFFFu);  // alpha is kept to a byte
}

}  // namespace
