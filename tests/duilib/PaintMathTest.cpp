/*
 * Tests the paint geometry helpers on UiRect values given as left, top, right, bottom.
 * ProgressFillRect gives the filled part of a progress bar. ResolveImageDest and
 * ResolveImageSource turn skin rectangles into rectangles clipped to the control or the image.
 * SplitNineGrid cuts a destination and a source into nine matching parts around corner sizes.
 * INT_MIN and INT_MAX inputs check that none of the arithmetic overflows.
 */
#include "duilib/PaintMath.h"

#include <gtest/gtest.h>

#include <climits>

using namespace DuiLib;

namespace {

// The control is 200 wide from x 10. The value is clamped into range, then the right edge is left
// + 200*(value-min)/(max-min), truncated; 33 gives 10 + 6600/100 = 76. With min 50 and max 10, max
// becomes 51, so value 51 is full. The INT_MIN..INT_MAX range is wider than an int can hold, yet 0
// must still land at the middle, 110.
TEST(PaintMathTest, HorizontalProgressFillsFromTheLeft) {
    const UiRect control{10, 20, 210, 32};
    const struct {
        int minValue;
        int maxValue;
        int value;
        int right;
    } cases[] = {
        {0, 100, 0, 10},
        {0, 100, 100, 210},
        {0, 100, 50, 110},
        {0, 100, 33, 76},    // 200*33/100 = 66
        {0, 100, 150, 210},  // clamped to max
        {0, 100, -5, 10},    // clamped to min
        {50, 50, 50, 10},    // max not above min becomes min + 1
        {50, 10, 51, 210},
        {-100, 100, 0, 110},
        {0, INT_MAX, INT_MAX, 210},  // multiplication first, without overflow
        {INT_MIN, INT_MAX, 0, 110},
    };
    for (const auto& c : cases) {
        const UiRect fill = ProgressFillRect(control, true, c.minValue, c.maxValue, c.value);
        EXPECT_EQ(fill, (UiRect{10, 20, c.right, 32})) << c.minValue << ".." << c.maxValue << " " << c.value;
    }
}

// The vertical fill grows up from the bottom at 300 over a height of 200. Value 25 gives a top of
// 300 - 50 = 250, and value 1 gives 300 - 2 = 298; values outside 0..100 clamp to the ends.
TEST(PaintMathTest, VerticalProgressFillsUpFromTheBottom) {
    const UiRect control{0, 100, 12, 300};
    const struct {
        int value;
        int top;
    } cases[] = {{0, 300}, {100, 100}, {25, 250}, {1, 298}, {-1, 300}, {101, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressFillRect(control, false, 0, 100, c.value), (UiRect{0, c.top, 12, 300})) << c.value;
    }
}

// The dest is relative to the control's top-left, and an all-zero dest means the whole control.
// Offsets shift by 100,50 and the result is clipped to the control, so 500,500 stops at 200,90 and
// INT_MAX must not overflow the addition. A dest starting at 150 lands at 250, right of the
// control, and comes out empty.
TEST(PaintMathTest, ImageDestIsRelativeAndClippedToTheControl) {
    const UiRect control{100, 50, 200, 90};
    const struct {
        UiRect dest;
        UiRect expected;
    } cases[] = {
        {{0, 0, 0, 0}, {100, 50, 200, 90}},
        {{10, 5, 20, 15}, {110, 55, 120, 65}},
        {{10, 5, 500, 500}, {110, 55, 200, 90}},
        {{0, 0, INT_MAX, INT_MAX}, {100, 50, 200, 90}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveImageDest(control, c.dest), c.expected);
    }
    EXPECT_TRUE(ResolveImageDest(control, UiRect{150, 0, 160, 10}).IsEmpty());
}

// An all-zero source means the whole 30x20 image. Otherwise the rectangle is cut to the image, so
// negative edges rise to 0, far edges drop to 30 and 20, and a rectangle starting at 40 is empty.
TEST(PaintMathTest, ImageSourceIsClippedToTheImage) {
    EXPECT_EQ(ResolveImageSource(30, 20, UiRect{}), (UiRect{0, 0, 30, 20}));
    EXPECT_EQ(ResolveImageSource(30, 20, UiRect{10, 0, 20, 20}), (UiRect{10, 0, 20, 20}));
    EXPECT_EQ(ResolveImageSource(30, 20, UiRect{10, 5, 99, 99}), (UiRect{10, 5, 30, 20}));
    EXPECT_EQ(ResolveImageSource(30, 20, UiRect{-5, -5, 10, 10}), (UiRect{0, 0, 10, 10}));
    EXPECT_TRUE(ResolveImageSource(30, 20, UiRect{40, 0, 50, 10}).IsEmpty());
}

TEST(PaintMathTest, NineGridKeepsCornersAndStretchesTheRest) {
    // The corner rect gives left, top, right and bottom widths of 4, 5, 6 and 7. Dest columns are
    // 0-4, 4-94 and 94-100, and rows 0-5, 5-43 and 43-50. The source applies the same corners to
    // 20x20, so its middle spans 4-14 and 5-13. Parts run in row order and only index 4 is the
    // centre.
    const auto parts = SplitNineGrid(UiRect{0, 0, 100, 50}, UiRect{0, 0, 20, 20}, UiRect{4, 5, 6, 7});
    const UiRect expectedDest[9] = {
        {0, 0, 4, 5},     {4, 0, 94, 5},  {94, 0, 100, 5}, {0, 5, 4, 43},     {4, 5, 94, 43},
        {94, 5, 100, 43}, {0, 43, 4, 50}, {4, 43, 94, 50}, {94, 43, 100, 50},
    };
    const UiRect expectedSource[9] = {
        {0, 0, 4, 5},    {4, 0, 14, 5},  {14, 0, 20, 5},  {0, 5, 4, 13},    {4, 5, 14, 13},
        {14, 5, 20, 13}, {0, 13, 4, 20}, {4, 13, 14, 20}, {14, 13, 20, 20},
    };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(parts[i].dest, expectedDest[i]) << i;
        EXPECT_EQ(parts[i].source, expectedSource[i]) << i;
        EXPECT_EQ(parts[i].isCentre, i == 4) << i;
    }
}

TEST(PaintMathTest, NineGridWithoutCornersIsJustTheCentre) {
    // Without corners the eight border parts are zero rects, and the centre maps the whole source
    // onto the whole dest.
    const auto parts = SplitNineGrid(UiRect{5, 5, 15, 25}, UiRect{0, 0, 3, 3}, UiRect{});
    for (int i = 0; i < 9; ++i) {
        if (i == 4) {
            EXPECT_EQ(parts[i].dest, (UiRect{5, 5, 15, 25}));
            EXPECT_EQ(parts[i].source, (UiRect{0, 0, 3, 3}));
        } else {
            EXPECT_TRUE(parts[i].dest.IsZero()) << i;
            EXPECT_TRUE(parts[i].source.IsZero()) << i;
        }
    }
}

// In each case every part must have a non-negative size and, unless it is zero, lie horizontally
// within dest and source. The cases include corners larger than the dest, a zero-size dest, a
// source smaller than its corners, and negative or INT_MAX corners.
TEST(PaintMathTest, NineGridCornersLargerThanTheDestinationShrink) {
    const struct {
        UiRect dest;
        UiRect source;
        UiRect corner;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 40, 40}, {8, 8, 8, 8}},
        {{0, 0, 3, 100}, {0, 0, 40, 40}, {20, 1, 10, 1}},
        {{0, 0, 0, 0}, {0, 0, 40, 40}, {8, 8, 8, 8}},
        {{0, 0, 40, 40}, {0, 0, 5, 5}, {8, 8, 8, 8}},
        {{10, 10, 0, 0}, {0, 0, 5, 5}, {-3, INT_MAX, INT_MAX, -1}},
    };
    for (const auto& c : cases) {
        const auto parts = SplitNineGrid(c.dest, c.source, c.corner);
        for (const NinePart& part : parts) {
            EXPECT_GE(part.dest.Width(), 0);
            EXPECT_GE(part.dest.Height(), 0);
            EXPECT_GE(part.source.Width(), 0);
            EXPECT_GE(part.source.Height(), 0);
            if (!part.dest.IsZero()) {
                EXPECT_GE(part.dest.left, c.dest.left);
                EXPECT_LE(part.dest.right, c.dest.right);
                EXPECT_GE(part.source.left, c.source.left);
                EXPECT_LE(part.source.right, c.source.right);
            }
        }
    }
    // Proportional shrink: corners of 8 and 8 in 10 pixels become 5 and 5, no centre.
    const auto parts = SplitNineGrid(UiRect{0, 0, 10, 10}, UiRect{0, 0, 40, 40}, UiRect{8, 8, 8, 8});
    EXPECT_EQ(parts[0].dest, (UiRect{0, 0, 5, 5}));
    EXPECT_EQ(parts[8].dest, (UiRect{5, 5, 10, 10}));
    EXPECT_TRUE(parts[4].dest.IsZero());
}

}  // namespace
