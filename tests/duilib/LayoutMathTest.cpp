/*
 * Tests LayoutLine, which places a line of LayoutChild entries given a main start, main length,
 * cross start, cross length and gap. It returns one slot per child with its main and cross start
 * and length and a placed flag. Children with fixedMain keep that length; the stretchable ones
 * share what is left, and the last of them takes the remainder. The cases cover padding, gaps, min
 * and max clamps on both axes, hidden and floating children, and lines too short for their fixed
 * children.
 */
#include "duilib/LayoutMath.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DuiLib;

namespace {

LayoutChild Fixed(int main) {
    LayoutChild child;
    child.fixedMain = main;
    return child;
}

// A default LayoutChild has no fixed main length and is treated as stretchable.
LayoutChild Stretch() {
    return LayoutChild{};
}

// A spacer of 10, a label of 100 with a left padding of 10, then two stretchable controls.
std::vector<LayoutChild> TitleRow() {
    LayoutChild label = Fixed(100);
    label.padBefore = 10;
    return {Fixed(10), label, Stretch(), Stretch()};
}

// The fixed parts use 10 + (10 + 100) = 120. At 400 the two stretchable children split 280 into
// 140 each; at 401 the odd pixel goes to the last one (140 and 141). At 120 or 100 nothing is left
// and both get 0, even though at 100 the fixed parts already overflow the line.
TEST(LayoutMathTest, StretchableChildrenShareAndTheLastTakesTheRest) {
    const struct {
        int width;
        int third;
        int fourth;
    } cases[] = {{400, 140, 140}, {401, 140, 141}, {120, 0, 0}, {100, 0, 0}};
    for (const auto& c : cases) {
        const auto slots = LayoutLine(0, c.width, 0, 30, 0, TitleRow());
        ASSERT_EQ(slots.size(), 4u);
        EXPECT_EQ(slots[0].mainStart, 0) << c.width;
        EXPECT_EQ(slots[0].mainLength, 10) << c.width;
        EXPECT_EQ(slots[1].mainStart, 20) << c.width;
        EXPECT_EQ(slots[1].mainLength, 100) << c.width;
        EXPECT_EQ(slots[2].mainStart, 120) << c.width;
        EXPECT_EQ(slots[2].mainLength, c.third) << c.width;
        EXPECT_EQ(slots[3].mainStart, 120 + c.third) << c.width;
        EXPECT_EQ(slots[3].mainLength, c.fourth) << c.width;
    }
}

// The first child starts at 100 + padBefore 2 = 102. On the cross axis it starts at 50 + 4 and
// gets 40 - 4 - 6 = 30. The stretchable child starts after padding, length, padding and gap,
// 100+2+30+3+5 = 140, and gets 200 minus the 35 used minus one gap of 5.
TEST(LayoutMathTest, OffsetsPaddingAndGap) {
    LayoutChild first = Fixed(30);
    first.padBefore = 2;
    first.padAfter = 3;
    first.crossPadBefore = 4;
    first.crossPadAfter = 6;
    const auto slots = LayoutLine(100, 200, 50, 40, 5, {first, Stretch()});
    EXPECT_EQ(slots[0].mainStart, 102);
    EXPECT_EQ(slots[0].crossStart, 54);
    EXPECT_EQ(slots[0].crossLength, 30);  // fills the cross extent less its padding
    EXPECT_EQ(slots[1].mainStart, 100 + 2 + 30 + 3 + 5);
    EXPECT_EQ(slots[1].mainLength, 200 - 35 - 5);
    EXPECT_EQ(slots[1].crossLength, 40);
}

// The line's cross length is 8. A fixed cross above 8 is cut to 8, a fixed cross of 0 fills the
// line, and maxCross caps the result. minCross is applied last, so it can exceed the line, as with
// 10 for a fixed 12.
TEST(LayoutMathTest, CrossSizeNeverExceedsTheLineThenMaxAndMinApply) {
    const struct {
        int fixedCross;
        int minCross;
        int maxCross;
        int expected;
    } cases[] = {
        {12, 0, 9999, 8},  // the progress bar of 12 in a row of 8
        {6, 0, 9999, 6},  {0, 0, 9999, 8},    {0, 0, 5, 5},
        {3, 7, 9999, 7},  {12, 10, 9999, 10},  // the minimum is applied last
    };
    for (const auto& c : cases) {
        LayoutChild child;
        child.fixedCross = c.fixedCross;
        child.minCross = c.minCross;
        child.maxCross = c.maxCross;
        EXPECT_EQ(LayoutLine(0, 100, 0, 8, 0, {child})[0].crossLength, c.expected) << c.fixedCross;
    }
}

TEST(LayoutMathTest, MainSizesAreClampedToMinAndMax) {
    LayoutChild narrowFixed = Fixed(50);
    narrowFixed.maxMain = 20;
    LayoutChild cappedStretch = Stretch();
    cappedStretch.maxMain = 30;
    LayoutChild wideStretch = Stretch();
    wideStretch.minMain = 200;
    const auto slots = LayoutLine(0, 200, 0, 10, 0, {narrowFixed, cappedStretch, wideStretch});
    EXPECT_EQ(slots[0].mainLength, 20);
    // Share (200 - 20) / 2 = 90, capped at 30.
    EXPECT_EQ(slots[1].mainLength, 30);
    EXPECT_EQ(slots[1].mainStart, 20);
    // The last gets what is left (150), raised to its minimum.
    EXPECT_EQ(slots[2].mainLength, 200);
    // The last child starts after 20 + 30 = 50, so its 200 runs past the line's end at 200.
    EXPECT_EQ(slots[2].mainStart, 50);
}

// Hidden and floating children get placed false and are left out of both the share and the gaps.
// The stretchable child starts after the 10-wide fixed one plus one gap of 4, and gets 100 - 10 -
// 4 = 86.
TEST(LayoutMathTest, HiddenAndFloatingChildrenTakeNoSpace) {
    LayoutChild hidden = Fixed(50);
    hidden.visible = false;
    LayoutChild floating = Stretch();
    floating.floating = true;
    const auto slots = LayoutLine(0, 100, 0, 10, 4, {Fixed(10), hidden, floating, Stretch()});
    EXPECT_TRUE(slots[0].placed);
    EXPECT_FALSE(slots[1].placed);
    EXPECT_FALSE(slots[2].placed);
    EXPECT_TRUE(slots[3].placed);
    EXPECT_EQ(slots[3].mainStart, 14);  // one gap between the two placed children
    EXPECT_EQ(slots[3].mainLength, 86);
}

// The fixed children need 80 in a line of 50. The stretchable ones get 0, and the fixed ones are
// still laid end to end, so the second fixed child starts at 40 and the last stretchable child at
// 80, outside the line.
TEST(LayoutMathTest, OverfullLineGivesStretchableChildrenNothing) {
    const auto slots = LayoutLine(0, 50, 0, 10, 0, {Fixed(40), Stretch(), Fixed(40), Stretch()});
    EXPECT_EQ(slots[1].mainLength, 0);
    EXPECT_EQ(slots[3].mainLength, 0);
    EXPECT_EQ(slots[2].mainStart, 40);
    EXPECT_EQ(slots[3].mainStart, 80);
}

}  // namespace
