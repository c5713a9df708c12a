// Mouse and keyboard input through a real window's messages: clicks, selection changes,
// hot tracking, keyboard activation, tab selection and the first-paint notification.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "duilib/ButtonUI.h"
#include "duilib/OptionUI.h"
#include "duilib/TabLayoutUI.h"
#include "tests/duilib/SkinWinTestSupport.h"

namespace {

using SkinTest::NotifyRecorder;
using SkinTest::SkinWindow;
using Types = std::vector<std::wstring>;

// Packs client coordinates the way mouse messages carry them, x in the low word and y in the high
// word; At(130, 10) lands in the fourth 40-pixel column, the button.
LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

// As the system sends them: the pointer arrives, then the press and the release.
void Click(HWND window, int x, int y) {
    ::SendMessageW(window, WM_MOUSEMOVE, 0, At(x, y));
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(x, y));
}

// Three 40-pixel-wide controls in a row: a check box, and two grouped options.
constexpr wchar_t kRow[] =
    L"<Window size=\"160,30\"><HorizontalLayout>"
    L"<CheckBox name=\"check\" width=\"40\"/>"
    L"<Option name=\"optA\" width=\"40\" group=\"g\" selected=\"true\"/>"
    L"<Option name=\"optB\" width=\"40\" group=\"g\"/>"
    L"<Button name=\"btn\" width=\"40\"/>"
    L"</HorizontalLayout></Window>";

// Each test gets a new kRow window, painted once so layout has placed the controls. The recorder
// is added after that paint, so no notification from the paint is among its records.
class SkinInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Ready()) << window_.Error();
        window_.Paint();
        window_.Manager().AddNotifier(&recorder_);
    }
    SkinWindow window_{kRow, 160, 30};
    NotifyRecorder recorder_;
};

// x = 10 falls in the check box's column, 0 to 40. The move, press and release give mouseenter,
// setfocus, click and selectchanged, so records[2] is the click.
TEST_F(SkinInput, CheckBoxClickSendsClickThenSelectChangedAndToggles) {
    auto* check = window_.Find<DuiLib::CCheckBoxUI>(L"check");
    Click(window_.Window(), 10, 10);
    EXPECT_EQ(recorder_.Types(), (Types{L"mouseenter", L"setfocus", L"click", L"selectchanged"}));
    EXPECT_EQ(recorder_.records[2].sender, L"check");
    EXPECT_TRUE(check->IsSelected());
    // On the second click the pointer is already inside and the focus already set, so only click
    // and selectchanged follow and the box clears.
    recorder_.records.clear();
    Click(window_.Window(), 10, 10);
    EXPECT_EQ(recorder_.Types(), (Types{L"click", L"selectchanged"}));
    EXPECT_FALSE(check->IsSelected());
}

// x = 90 falls in optB's column, 80 to 120. optA losing its selection is not recorded, so the
// fourth record is optB's selectchanged.
TEST_F(SkinInput, GroupedOptionSelectsItselfAndOnlyItNotifies) {
    auto* a = window_.Find<DuiLib::COptionUI>(L"optA");
    auto* b = window_.Find<DuiLib::COptionUI>(L"optB");
    ASSERT_TRUE(a->IsSelected());
    Click(window_.Window(), 90, 10);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(recorder_.Types(), (Types{L"mouseenter", L"setfocus", L"click", L"selectchanged"}));
    EXPECT_EQ(recorder_.records[3].sender, L"optB");
    // Clicking the selected option of a group changes nothing.
    recorder_.records.clear();
    // optB is already selected, so this click gives a click with no selectchanged.
    Click(window_.Window(), 90, 10);
    EXPECT_EQ(recorder_.Types(), (Types{L"click"}));
    EXPECT_TRUE(b->IsSelected());
}

// The press at x = 130 pushes the button. Dragging to x = 10 with the button held unpushes it, and
// the release over the check box gives no click.
TEST_F(SkinInput, ReleaseOutsideTheButtonIsNoClick) {
    ::SendMessageW(window_.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(130, 10));
    auto* button = window_.Find<DuiLib::CButtonUI>(L"btn");
    EXPECT_TRUE(button->IsPushed());
    ::SendMessageW(window_.Window(), WM_MOUSEMOVE, MK_LBUTTON, At(10, 10));
    EXPECT_FALSE(button->IsPushed());
    ::SendMessageW(window_.Window(), WM_LBUTTONUP, 0, At(10, 10));
    // The check box under the released pointer lights up only after the release.
    EXPECT_EQ(recorder_.Types(), (Types{L"setfocus", L"mouseenter"}));
    // The last record is the check box's mouseenter, which comes after the release.
    EXPECT_EQ(recorder_.records.back().sender, L"check");
}

// With the button disabled, the click and Enter give no record at all, not even mouseenter or
// setfocus.
TEST_F(SkinInput, DisabledButtonIgnoresClicksAndKeys) {
    auto* button = window_.Find<DuiLib::CButtonUI>(L"btn");
    button->SetEnabled(false);
    Click(window_.Window(), 130, 10);
    ::SendMessageW(window_.Window(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(recorder_.records.empty());
}

// Enter with nothing focused does nothing.
TEST_F(SkinInput, SpaceAndEnterActivateTheFocusedButtonOnly) {
    ::SendMessageW(window_.Window(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(recorder_.records.empty());
    window_.Manager().SetFocus(window_.Find<DuiLib::CButtonUI>(L"btn"));
    // SetFocus records its own setfocus, which is cleared here. Space and Enter then give one
    // click each, and 'A' gives none.
    recorder_.records.clear();
    ::SendMessageW(window_.Window(), WM_KEYDOWN, VK_SPACE, 0);
    ::SendMessageW(window_.Window(), WM_KEYDOWN, VK_RETURN, 0);
    ::SendMessageW(window_.Window(), WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(recorder_.Types(), (Types{L"click", L"click"}));
}

// (125,5) enters the button. (130,6) stays inside it and adds nothing. (10,5) leaves it and enters
// the check box, and WM_MOUSELEAVE leaves that, for four records in all. mouseenter carries the
// message's packed point in lParam.
TEST_F(SkinInput, MouseEnterAndLeaveFollowThePointer) {
    auto* button = window_.Find<DuiLib::CButtonUI>(L"btn");
    ::SendMessageW(window_.Window(), WM_MOUSEMOVE, 0, At(125, 5));
    EXPECT_TRUE(button->IsHot());
    ::SendMessageW(window_.Window(), WM_MOUSEMOVE, 0, At(130, 6));
    ::SendMessageW(window_.Window(), WM_MOUSEMOVE, 0, At(10, 5));
    EXPECT_FALSE(button->IsHot());
    ::SendMessageW(window_.Window(), WM_MOUSELEAVE, 0, 0);
    ASSERT_EQ(recorder_.Types(), (Types{L"mouseenter", L"mouseleave", L"mouseenter", L"mouseleave"}));
    EXPECT_EQ(recorder_.records[0].sender, L"btn");
    EXPECT_EQ(recorder_.records[0].lParam, At(125, 5));
    EXPECT_EQ(recorder_.records[2].sender, L"check");
}

// The window is made topmost and shown so the pointer can be placed over client point (130,10).
// The test is skipped where SetCursorPos has no effect.
TEST_F(SkinInput, CursorOverAButtonIsTheHand) {
    ::SetWindowPos(window_.Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    POINT onButton{130, 10};
    ::ClientToScreen(window_.Window(), &onButton);
    ::SetCursorPos(onButton.x, onButton.y);
    POINT now{};
    ::GetCursorPos(&now);
    if (now.x != onButton.x || now.y != onButton.y)
        GTEST_SKIP() << "this display does not move the pointer";
    // WM_SETCURSOR with HTCLIENT over the button is handled, returns TRUE and sets the hand
    // cursor.
    const LRESULT handled =
        ::SendMessageW(window_.Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window_.Window()),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(handled, TRUE);
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
    // Outside the client area the system chooses the cursor.
    const LRESULT outside = ::SendMessageW(
        window_.Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window_.Window()), MAKELPARAM(HTCAPTION, 0));
    EXPECT_EQ(outside, FALSE);
}

// Three pages of plain controls, so index 0 is selected from the start.
constexpr wchar_t kTabs[] =
    L"<Window size=\"20,20\"><TabLayout name=\"tab\"><Control/><Control/><Control/></TabLayout></Window>";

// Selecting the current page returns true without a notification. Indices 3 and -1 are out of
// range, return false and keep page 0. Selecting page 2 sends one tabselect with the new index in
// wParam and the old one in lParam. Passing false selects page 1 with no notification.
TEST(SkinTabSelect, NotifiesNewAndPreviousIndexOnlyOnChange) {
    SkinWindow window(kTabs, 20, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    NotifyRecorder recorder;
    window.Manager().AddNotifier(&recorder);
    auto* tab = window.Find<DuiLib::CTabLayoutUI>(L"tab");
    EXPECT_TRUE(tab->SelectItem(0));
    EXPECT_TRUE(recorder.records.empty());
    EXPECT_FALSE(tab->SelectItem(3));
    EXPECT_FALSE(tab->SelectItem(-1));
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(tab->SelectItem(2));
    ASSERT_EQ(recorder.Types(), (Types{L"tabselect"}));
    EXPECT_EQ(recorder.records[0].wParam, 2u);
    EXPECT_EQ(recorder.records[0].lParam, 0);
    EXPECT_TRUE(tab->SelectItem(1, false));
    EXPECT_EQ(recorder.records.size(), 1u);
}

// Showing and updating paints once, and invalidating and updating again paints a second time, but
// windowinit is sent only once. It comes from the root label, after layout has sized it to the
// full 50x40 client area.
TEST(SkinWindowInit, SentOnceAtTheFirstPaintAfterLayout) {
    SkinWindow window(L"<Window size=\"50,40\"><Label name=\"root\"/></Window>", 50, 40);
    ASSERT_TRUE(window.Ready()) << window.Error();
    NotifyRecorder recorder;
    window.Manager().AddNotifier(&recorder);
    ::ShowWindow(window.Window(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(window.Window());
    ::InvalidateRect(window.Window(), nullptr, FALSE);
    ::UpdateWindow(window.Window());
    ASSERT_EQ(recorder.Types(), (Types{L"windowinit"}));
    EXPECT_EQ(recorder.records[0].sender, L"root");
    EXPECT_EQ(window.Manager().GetRoot()->GetPos(), (DuiLib::UiRect{0, 0, 50, 40}));
}

}  // namespace

// Input that arrives before the first paint (posted clicks are handled before WM_PAINT) still
// finds the controls where they will be painted.
TEST(SkinInputBeforePaint, ClickBeforeTheFirstPaintHitsTheControl) {
    // No Paint here, yet a click at x = 130 still reaches the button's click.
    SkinWindow window{kRow, 160, 30};
    ASSERT_TRUE(window.Ready()) << window.Error();
    NotifyRecorder recorder;
    window.Manager().AddNotifier(&recorder);
    Click(window.Window(), 130, 10);
    ASSERT_FALSE(recorder.records.empty());
    EXPECT_EQ(recorder.records.back().type, L"click");
    EXPECT_EQ(recorder.records.back().sender, L"btn");
}
