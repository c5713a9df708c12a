// Painting of the toolkit's controls into real DIBs: colour blending, progress fill,
// button and option state pictures, tab pages, text alignment.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "duilib/ButtonUI.h"
#include "duilib/OptionUI.h"
#include "duilib/ProgressUI.h"
#include "duilib/SkinRender.h"
#include "duilib/TabLayoutUI.h"
#include "tests/duilib/SkinWinTestSupport.h"

namespace {

using DuiLib::UiRect;
using SkinTest::Pixels;
using SkinTest::SkinWindow;

int Channel(uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

// colour * alpha + white * (1 - alpha), per channel.
uint32_t BlendOverWhite(uint32_t argb) {
    // Alpha is scaled to 0..1. For 0x80000000, alpha = 128/255, and each black channel becomes 255
    // * (1 - 128/255) = 127, giving 0x7F7F7F.
    const double alpha = (argb >> 24) / 255.0;
    uint32_t result = 0;
    for (int shift : {16, 8, 0}) {
        const double channel = Channel(argb, shift) * alpha + 255.0 * (1.0 - alpha);
        // Adding 0.5 before the cast rounds to the nearest value instead of truncating. Each
        // rounded channel is then shifted back to its own byte.
        result |= static_cast<uint32_t>(channel + 0.5) << shift;
    }
    return result;
}

// Only the three colour bytes are compared, each within the tolerance. The alpha byte of either
// value plays no part.
void ExpectNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift : {16, 8, 0}) {
        EXPECT_LE(std::abs(Channel(actual, shift) - Channel(expected, shift)), tolerance)
            << std::hex << "actual " << actual << " expected " << expected;
    }
}

struct ColorCase {
    const wchar_t* color;
    uint32_t argb;
};

class BackgroundColorTest : public testing::TestWithParam<ColorCase> {};

// A zero alpha must leave the white ground, as in #00FF0000 which is expected to give 0xFFFFFF.
// Both the "#" and "0x" spellings must give the same paint.
TEST_P(BackgroundColorTest, PaintsNothingFillsOrBlendsByAlpha) {
    const ColorCase& param = GetParam();
    SkinWindow window(
        std::wstring(L"<Window size=\"40,20\"><Label bkcolor=\"") + param.color + L"\"/></Window>", 40, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    const Pixels pixels = window.Paint();
    ExpectNear(pixels.At(5, 5), BlendOverWhite(param.argb), 1);
    // The window's last pixel is sampled too, so the fill must reach the bottom-right corner and
    // not only the inside.
    ExpectNear(pixels.At(39, 19), BlendOverWhite(param.argb), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Alpha, BackgroundColorTest,
    testing::Values(ColorCase{L"#00000000", 0x00000000}, ColorCase{L"#00FF0000", 0x00FF0000},
                    ColorCase{L"#B3464251", 0xB3464251}, ColorCase{L"#80000000", 0x80000000},
                    ColorCase{L"#FF464251", 0xFF464251}, ColorCase{L"0xFF464251", 0xFF464251}));

TEST(SkinRenderColor, HalfTransparentColorImageBlendsLikeTheFill) {
    // A color='...' image is stretched like any image; it must not come out brighter than
    // the same colour as a background.
    SkinWindow window(L"<Window size=\"20,10\"><Label bkimage=\"color='#B3464251'\"/></Window>", 20, 10);
    ASSERT_TRUE(window.Ready()) << window.Error();
    // The centre of the stretched image is compared with the blend a background fill of that
    // colour gives, within 1 per channel.
    ExpectNear(window.Paint().At(10, 5), BlendOverWhite(0xB3464251), 1);
}

// The rectangle's right and bottom edges are exclusive. {2,3,6,8} covers columns 2..5 and rows
// 3..7, which is 4 * 5 = 20 pixels.
TEST(SkinRenderColor, FillIsLimitedToItsRectangle) {
    const Pixels pixels = SkinTest::PaintOnWhite(10, 10, [](HDC dc) {
        DuiLib::CSkinRender::DrawColor(dc, UiRect{2, 3, 6, 8}, 0xFF0000FF);
    });
    // The colour is drawn as 0xFF0000FF but counted as 0x0000FF, because Pixels::At drops the
    // alpha byte.
    EXPECT_EQ(pixels.CountColor(UiRect{0, 0, 10, 10}, 0x0000FF), 4 * 5);
    // Ink bounds equal to the rectangle prove that nothing was painted outside it.
    EXPECT_EQ(pixels.InkBounds(), (UiRect{2, 3, 6, 8}));
}

// The cases treat the value as a share of 0..100 over 200 columns. 50 gives 100 columns and 1
// gives 2, while -5 and 250 are clamped to 0 and 200.
struct ProgressCase {
    int value;
    int expectedRedColumns;  // of 200
};

class ProgressFillTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressFillTest, ForeImageCoversTheValuesShare) {
    SkinWindow window(
        L"<Window size=\"200,12\"><Progress name=\"bar\" foreimage=\"color='#FFFF0000'\" value=\"" +
            std::to_wstring(GetParam().value) + L"\"/></Window>",
        200, 12);
    ASSERT_TRUE(window.Ready()) << window.Error();
    const Pixels pixels = window.Paint();
    const int expected = GetParam().expectedRedColumns;
    // Each red column must fill all 12 rows of the bar, so the count is columns * 12.
    EXPECT_EQ(pixels.CountColor(UiRect{0, 0, 200, 12}, 0xFF0000), expected * 12);
    // The last red column and the first white one pin the edge exactly. The guards keep both
    // indices inside 0..199 for the empty and full cases.
    if (expected > 0) {
        EXPECT_EQ(pixels.At(expected - 1, 6), 0xFF0000u);
    }
    if (expected < 200) {
        EXPECT_EQ(pixels.At(expected, 6), SkinTest::kWhite);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ProgressFillTest,
                         testing::Values(ProgressCase{0, 0}, ProgressCase{50, 100}, ProgressCase{100, 200},
                                         ProgressCase{-5, 0}, ProgressCase{250, 200}, ProgressCase{1, 2}));

// A value of 25 on a 100-pixel-high vertical bar fills 25 rows at the bottom: rows 75..99, as
// InkBounds {0,75,10,100}.
TEST(ProgressPaint, VerticalBarFillsFromTheBottom) {
    SkinWindow window(
        L"<Window size=\"10,100\"><Progress hor=\"false\" height=\"100\" foreimage=\"color='#FF00FF00'\" "
        L"value=\"25\"/></Window>",
        10, 100);
    ASSERT_TRUE(window.Ready()) << window.Error();
    const Pixels pixels = window.Paint();
    EXPECT_EQ(pixels.InkBounds(), (UiRect{0, 75, 10, 100}));
}

// A bar inside a row 8 high takes the row's 8. The bar outside any row keeps its default height of
// 12. Painting first lays the tree out so GetPos has positions.
TEST(ProgressPaint, DefaultHeightIsTwelveInsideARowOfEight) {
    SkinWindow window(
        L"<Window size=\"100,40\"><VerticalLayout><HorizontalLayout height=\"8\"><Progress name=\"bar\"/>"
        L"</HorizontalLayout><Progress name=\"free\"/></VerticalLayout></Window>",
        100, 40);
    ASSERT_TRUE(window.Ready()) << window.Error();
    window.Paint();
    EXPECT_EQ(window.Find<DuiLib::CProgressUI>(L"bar")->GetPos().Height(), 8);
    EXPECT_EQ(window.Find<DuiLib::CProgressUI>(L"free")->GetPos().Height(), 12);
}

// Every state has its own colour image; the button's state decides which one shows.
constexpr wchar_t kStateButton[] =
    L"<Window size=\"30,20\"><HorizontalLayout><Button name=\"btn\" "
    L"normalimage=\"color='#FF000001'\" hotimage=\"color='#FF000002'\" pushedimage=\"color='#FF000003'\" "
    L"focusedimage=\"color='#FF000004'\" disabledimage=\"color='#FF000005'\"/></HorizontalLayout></Window>";

// The four flags select which states are applied. The expected colour is the image that must show,
// each state's image differing only in its last byte.
struct StateCase {
    const char* label;
    bool disabled;
    bool pushed;
    bool hot;
    bool focused;
    uint32_t expected;
};

class ButtonStateTest : public testing::TestWithParam<StateCase> {};

TEST_P(ButtonStateTest, PicksTheFirstStateInOrderDisabledPushedHotFocusedNormal) {
    const StateCase& state = GetParam();
    SkinWindow window(kStateButton, 30, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    window.Paint();  // lays out
    auto* button = window.Find<DuiLib::CButtonUI>(L"btn");
    ASSERT_NE(button, nullptr);
    DuiLib::CSkinManagerUI& manager = window.Manager();
    // Focus, hot and press are applied first and disabling comes last, so "disabled over all"
    // shows that disabling wins even after the other states are set.
    if (state.focused)
        manager.SetFocus(button);
    if (state.hot)
        manager.SetHot(button);
    if (state.pushed) {
        // The press is sent as a control event straight to the button, not as a window message.
        DuiLib::ControlEvent press;
        press.type = DuiLib::ControlEventType::ButtonDown;
        press.mouse = POINT{5, 5};
        button->DoEvent(press);
    }
    if (state.disabled)
        button->SetEnabled(false);
    // The sample is taken at the centre of the 30x20 window.
    EXPECT_EQ(window.Paint().At(15, 10), state.expected) << state.label;
}

INSTANTIATE_TEST_SUITE_P(States, ButtonStateTest,
                         testing::Values(StateCase{"normal", false, false, false, false, 0x000001},
                                         StateCase{"focused", false, false, false, true, 0x000004},
                                         StateCase{"hot over focused", false, false, true, true, 0x000002},
                                         StateCase{"pushed over hot", false, true, true, true, 0x000003},
                                         StateCase{"disabled over all", true, true, true, true, 0x000005},
                                         StateCase{"disabled alone", true, false, false, false, 0x000005}));

TEST(ButtonPaint, StateWithoutItsImageShowsTheNormalImageOverItsColour) {
    SkinWindow window(
        L"<Window size=\"30,20\"><Button name=\"btn\" hotbkcolor=\"#FF00FF00\" "
        L"normalimage=\"file='none.png'\" /></Window>",
        30, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    window.Paint();
    // The hot state is set after the first paint so the button already has its position.
    window.Manager().SetHot(window.Find<DuiLib::CButtonUI>(L"btn"));
    // The normal image does not exist, so the hot colour stays visible.
    EXPECT_EQ(window.Paint().At(10, 10), 0x00FF00u);
}

// Both fore images are limited by dest to the top-left 10x10. Outside that area, at (20,15), the
// normal image shows.
TEST(ButtonPaint, HotForeImageReplacesTheForeImageWhileHot) {
    SkinWindow window(
        L"<Window size=\"30,20\"><Button name=\"btn\" normalimage=\"color='#FF000001'\" "
        L"foreimage=\"color='#FF0000AA' dest='0,0,10,10'\" hotforeimage=\"color='#FF0000BB' "
        L"dest='0,0,10,10'\"/>"
        L"</Window>",
        30, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    EXPECT_EQ(window.Paint().At(5, 5), 0x0000AAu);
    EXPECT_EQ(window.Paint().At(20, 15), 0x000001u);
    window.Manager().SetHot(window.Find<DuiLib::CButtonUI>(L"btn"));
    EXPECT_EQ(window.Paint().At(5, 5), 0x0000BBu);
}

// Each option is sampled at the centre of its third of the 90-pixel row. Option a has a selected
// image, b has only a selected colour, and c is not selected.
TEST(OptionPaint, SelectedImageThenSelectedColourThenTheButtonLook) {
    SkinWindow window(
        L"<Window size=\"90,20\"><HorizontalLayout>"
        L"<Option name=\"a\" selected=\"true\" normalimage=\"color='#FF000001'\" "
        L"selectedimage=\"color='#FF000002'\"/>"
        L"<Option name=\"b\" selected=\"true\" normalimage=\"color='#FF000001'\" "
        L"selectedbkcolor=\"#FF000003\"/>"
        L"<Option name=\"c\" normalimage=\"color='#FF000001'\" selectedimage=\"color='#FF000002'\"/>"
        L"</HorizontalLayout></Window>",
        90, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    const Pixels pixels = window.Paint();
    EXPECT_EQ(pixels.At(15, 10), 0x000002u);
    EXPECT_EQ(pixels.At(45, 10), 0x000003u);
    EXPECT_EQ(pixels.At(75, 10), 0x000001u);
}

// All 400 pixels of the 20x20 window show the red first page before the selection changes and the
// blue third page after it. The pages that are not selected are hidden.
TEST(TabPaint, ShowsOnlyTheSelectedPage) {
    SkinWindow window(
        L"<Window size=\"20,20\"><TabLayout name=\"tab\">"
        L"<Control bkcolor=\"#FFFF0000\"/><Control bkcolor=\"#FF00FF00\"/><Control bkcolor=\"#FF0000FF\"/>"
        L"</TabLayout></Window>",
        20, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    auto* tab = window.Find<DuiLib::CTabLayoutUI>(L"tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_EQ(window.Paint().CountColor(UiRect{0, 0, 20, 20}, 0xFF0000), 400);
    ASSERT_TRUE(tab->SelectItem(2));
    const Pixels pixels = window.Paint();
    EXPECT_EQ(pixels.CountColor(UiRect{0, 0, 20, 20}, 0x0000FF), 400);
    EXPECT_FALSE(tab->GetItemAt(0)->IsVisible());
    EXPECT_FALSE(tab->GetItemAt(1)->IsVisible());
}

// The selectedid attribute makes page 1 current when the tree is built, so the green page fills
// all 400 pixels.
TEST(TabPaint, SelectedIdPicksTheStartPage) {
    SkinWindow window(
        L"<Window size=\"20,20\"><TabLayout name=\"tab\" selectedid=\"1\">"
        L"<Control bkcolor=\"#FFFF0000\"/><Control bkcolor=\"#FF00FF00\"/></TabLayout></Window>",
        20, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    EXPECT_EQ(window.Find<DuiLib::CTabLayoutUI>(L"tab")->GetCurSel(), 1);
    EXPECT_EQ(window.Paint().CountColor(UiRect{0, 0, 20, 20}, 0x00FF00), 400);
}

// A 20,20 rounding on a 40x40 control leaves the outer corners white. The centre and the top
// edge's midpoint (20,0) stay black.
TEST(ControlPaint, BorderRoundClipsTheCorners) {
    SkinWindow window(
        L"<Window size=\"40,40\"><Control bkcolor=\"#FF000000\" borderround=\"20,20\"/></Window>", 40, 40);
    ASSERT_TRUE(window.Ready()) << window.Error();
    const Pixels pixels = window.Paint();
    EXPECT_EQ(pixels.At(0, 0), SkinTest::kWhite);
    EXPECT_EQ(pixels.At(39, 39), SkinTest::kWhite);
    EXPECT_EQ(pixels.At(20, 20), 0x000000u);
    EXPECT_EQ(pixels.At(20, 0), 0x000000u);
}

// A 2-pixel border on 20x20 paints 400 minus the inner 16 * 16, which is 144 blue pixels. With no
// bkcolor the inside stays white.
TEST(ControlPaint, BorderDrawsOnlyTheEdges) {
    SkinWindow window(
        L"<Window size=\"20,20\"><Control bordersize=\"2\" bordercolor=\"#FF0000FF\"/></Window>", 20, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    const Pixels pixels = window.Paint();
    EXPECT_EQ(pixels.CountColor(UiRect{0, 0, 20, 20}, 0x0000FF), 400 - 16 * 16);
    EXPECT_EQ(pixels.At(10, 10), SkinTest::kWhite);
}

}  // namespace
