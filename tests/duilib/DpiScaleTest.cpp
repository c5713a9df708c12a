#include "duilib/DpiScale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "duilib/LayoutMath.h"

using namespace DuiLib;

namespace {

// The scale factors a user can pick: 100 % to 200 % in steps of 25 %.
const std::vector<int> kDpis = {96, 120, 144, 168, 192};

TEST(DpiScaleTest, TheMainWindowAndTheDialogsAtEachScale) {
    const struct {
        int dpi;
        UiSize main;
        UiSize dialog;
    } cases[] = {
        {96, {600, 400}, {360, 180}},   {120, {750, 500}, {450, 225}},  {144, {900, 600}, {540, 270}},
        {168, {1050, 700}, {630, 315}}, {192, {1200, 800}, {720, 360}},
    };
    for (const auto& c : cases) {
        const DpiScale scale(c.dpi);
        EXPECT_EQ(scale.Size({600, 400}), c.main) << c.dpi;
        EXPECT_EQ(scale.Size({360, 180}), c.dialog) << c.dpi;
    }
}

TEST(DpiScaleTest, EdgesRoundHalfUpAlsoBelowZero) {
    const DpiScale s125(120);  // x 1.25
    const struct {
        int units;
        int pixels;
    } cases[] = {{1, 1}, {2, 3}, {3, 4}, {6, 8}, {10, 13}, {-1, -1}, {-2, -2}, {-3, -4}, {-6, -7}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(s125.Edge(c.units), c.pixels) << c.units;
    // Lengths are edge differences: 2 units from 0 and from 2 are 3 and 2 pixels wide.
    EXPECT_EQ(s125.LengthFrom(0, 2), 3);
    EXPECT_EQ(s125.LengthFrom(2, 2), 2);
    EXPECT_EQ(s125.LengthFrom(-3, 3), 4);
}

TEST(DpiScaleTest, BrokenDpiValuesMeanNoScaleAndHugeValuesDoNotOverflow) {
    for (int dpi : {0, -96, 769, 0x7FFFFFFF}) {
        EXPECT_EQ(DpiScale(dpi).Dpi(), 96) << dpi;
        EXPECT_EQ(DpiScale(dpi).Edge(12345), 12345) << dpi;
    }
    EXPECT_EQ(DpiScale(768).Edge(0x7FFFFFFF), 0x7FFFFFFF);
    EXPECT_EQ(DpiScale(768).Edge(-0x7FFFFFFF), -0x7FFFFFFF);
    EXPECT_EQ(DpiScale(192).Edge(9999), 19998);
}

TEST(DpiScaleTest, UnscaleFindsTheUnitOfEveryPixelItScaledTo) {
    for (int dpi : kDpis) {
        const DpiScale scale(dpi);
        for (int units = -50; units <= 600; ++units)
            EXPECT_EQ(scale.Unscale(scale.Edge(units)), units) << dpi << " " << units;
    }
}

TEST(DpiScaleTest, AMeasuredWidthGivenBackInUnitsCoversTheTextWhereverItIsPlaced) {
    for (int dpi : kDpis) {
        const DpiScale scale(dpi);
        for (int pixels = 0; pixels <= 400; ++pixels) {
            const int units = scale.UnitsCovering(pixels);
            for (int origin = 0; origin < 8; ++origin)
                ASSERT_GE(scale.LengthFrom(origin, units), pixels)
                    << dpi << " " << pixels << " at " << origin;
            // And not wider than needed: a unit less falls short somewhere.
            if (units > 0) {
                EXPECT_LT((units - 1) * dpi, pixels * 96) << dpi << " " << pixels;
            }
        }
    }
    EXPECT_EQ(DpiScale(144).UnitsCovering(-5), 0);
}

TEST(DpiScaleTest, RectsScaleTheirEdges) {
    // Two boxes that share the edge at 33 still share it after scaling.
    const DpiScale s175(168);
    const UiRect left = s175.Rect({1, 5, 33, 27});
    const UiRect right = s175.Rect({33, 5, 67, 27});
    EXPECT_EQ(left, (UiRect{2, 9, 58, 47}));
    EXPECT_EQ(left.right, right.left);
}

LayoutChild Fixed(int main) {
    LayoutChild child;
    child.fixedMain = main;
    return child;
}

// Placed children must follow one another without a gap and without overlap: each one
// starts where the previous one's right padding and the gap end.
void ExpectContiguous(const std::vector<LayoutChild>& children, const std::vector<LayoutSlot>& slots, int gap,
                      int dpi) {
    int previousEnd = 0;
    std::size_t previous = 0;
    bool first = true;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].placed)
            continue;
        if (!first) {
            // What lies between two neighbours is exactly the scaled padding and gap.
            const int between = slots[i].mainStart - previousEnd;
            const int betweenUnits = children[previous].padAfter + gap + children[i].padBefore;
            EXPECT_NEAR(between, betweenUnits * dpi / 96.0, 1.0) << dpi << " child " << i;
            if (betweenUnits == 0) {
                EXPECT_EQ(between, 0) << dpi << " child " << i;
            }
        }
        previousEnd = slots[i].mainStart + slots[i].mainLength;
        previous = i;
        first = false;
    }
}

TEST(DpiScaleTest, ARowOfFixedControlsCoversItsParentAtEveryScale) {
    // Seven odd widths summing to 600: at 125 % and 175 % each width alone rounds differently.
    const std::vector<int> widths = {1, 3, 77, 133, 5, 181, 200};
    std::vector<LayoutChild> row;
    for (int w : widths)
        row.push_back(Fixed(w));
    for (int dpi : kDpis) {
        const DpiScale scale(dpi);
        const int parent = scale.Length(600);
        const auto slots = LayoutLine(0, parent, 0, scale.Length(40), 0, row, scale);
        ExpectContiguous(row, slots, 0, dpi);
        EXPECT_EQ(slots.front().mainStart, 0) << dpi;
        EXPECT_EQ(slots.back().mainStart + slots.back().mainLength, parent) << dpi;
        int units = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            // Every control's edges are exactly its scaled edges in units.
            EXPECT_EQ(slots[i].mainStart, scale.Edge(units)) << dpi << " child " << i;
            units += widths[i];
            EXPECT_EQ(slots[i].mainStart + slots[i].mainLength, scale.Edge(units)) << dpi << " child " << i;
        }
    }
}

TEST(DpiScaleTest, PaddingGapsAndStretchedControlsFillTheRowAtEveryScale) {
    // A title row: spacer, padded label, two stretched controls, with gaps, at an odd offset.
    LayoutChild label = Fixed(101);
    label.padBefore = 7;
    label.padAfter = 3;
    LayoutChild stretched;
    stretched.padBefore = 1;
    const std::vector<LayoutChild> row = {Fixed(11), label, stretched, LayoutChild{}, Fixed(9)};
    for (int dpi : kDpis) {
        const DpiScale scale(dpi);
        for (int parent : {401, 400, 599, 600}) {
            const int start = scale.Edge(13);
            const int length = scale.LengthFrom(13, parent);
            const auto slots = LayoutLine(start, length, 0, 30, 5, row, scale);
            ExpectContiguous(row, slots, 5, dpi);
            EXPECT_EQ(slots.back().mainStart + slots.back().mainLength, start + length)
                << dpi << " " << parent;
            EXPECT_EQ(slots[1].mainLength, scale.LengthFrom(13 + 11 + 5 + 7, 101)) << dpi;
            EXPECT_LE(std::abs(slots[2].mainLength - slots[3].mainLength), 1) << dpi << " " << parent;
        }
    }
}

// The main window's title row: a tab of 90, a stretched spacer, a spacer of 40 and a group
// of 70 holding the minimise and close buttons of 35 each. The group starts at 530 units,
// which is no whole pixel at 125 %; its buttons must still land where 565 and 600 units do.
TEST(DpiScaleTest, ControlsInANestedContainerLandOnTheWindowsPixels) {
    const std::vector<LayoutChild> row = {Fixed(90), LayoutChild{}, Fixed(40), Fixed(70)};
    const std::vector<LayoutChild> group = {Fixed(35), Fixed(35)};
    for (int dpi : kDpis) {
        const DpiScale scale(dpi);
        const int width = scale.Length(600);
        const auto slots = LayoutLine(0, width, 0, scale.Length(35), 0, row, scale);
        const LayoutSlot& box = slots[3];
        EXPECT_EQ(box.mainStart, scale.Edge(530)) << dpi;
        EXPECT_EQ(box.mainStart + box.mainLength, width) << dpi;
        const auto buttons =
            LayoutLine(box.mainStart, box.mainLength, box.crossStart, box.crossLength, 0, group, scale);
        EXPECT_EQ(buttons[0].mainStart, scale.Edge(530)) << dpi;
        EXPECT_EQ(buttons[1].mainStart, scale.Edge(565)) << dpi;
        EXPECT_EQ(buttons[1].mainStart + buttons[1].mainLength, width)
            << dpi << ": the close button leaves the window";
        EXPECT_EQ(buttons[0].mainStart + buttons[0].mainLength, buttons[1].mainStart) << dpi;
    }
}

TEST(DpiScaleTest, InsetsAndPlacesFromAContainersOwnPixels) {
    const DpiScale s125(120);
    // A container at units 3..603 lies at pixels 4..754; an inset of 1 on each side lands on
    // the pixels of units 4 and 602, not on 4 + 1 and 754 - 1.
    const UiRect container = s125.Rect({3, 3, 603, 403});
    EXPECT_EQ(s125.Inset(container, {1, 1, 1, 1}), s125.Rect({4, 4, 602, 402}));
    EXPECT_EQ(s125.Place(container.left, container.top, {10, 20, 30, 40}), s125.Rect({13, 23, 33, 43}));
    EXPECT_EQ(DpiScale().Inset({5, 5, 50, 50}, {1, 2, 3, 4}), (UiRect{6, 7, 47, 46}));
}

TEST(DpiScaleTest, CrossAxisAndLimitsScale) {
    LayoutChild child;
    child.crossPadBefore = 3;
    child.crossPadAfter = 5;
    child.maxMain = 101;
    const DpiScale s150(144);
    // A line across units 10..70 (pixels 15..105): the child spans units 13..65.
    const auto slots = LayoutLine(0, 1000, 15, 90, 0, {child}, s150);
    EXPECT_EQ(slots[0].crossStart, 20);        // 13 * 1.5 = 19.5 rounds up
    EXPECT_EQ(slots[0].crossLength, 98 - 20);  // 65 * 1.5 = 97.5 rounds up too
    EXPECT_EQ(slots[0].mainLength, 152);       // the maximum of 101 scaled
    LayoutChild tall;
    tall.fixedCross = 40;
    tall.minCross = 70;
    EXPECT_EQ(LayoutLine(0, 100, 0, 8, 0, {tall}, s150)[0].crossLength, 105);
}

}  // namespace
