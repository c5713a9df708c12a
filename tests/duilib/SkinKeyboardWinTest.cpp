// The keyboard path of every skinned window (the rules are in SkinManagerUI.h): the focus only
// on controls that take input, leaving what is hidden or disabled (also through a container or
// a page that is not shown), following a tab layout's page, Tab and Shift+Tab in tree order,
// and Enter and Space only for a focused control that can be reached.

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "duilib/ButtonUI.h"
#include "duilib/EditUI.h"
#include "duilib/OptionUI.h"
#include "duilib/TabLayoutUI.h"
#include "tests/duilib/SkinWinTestSupport.h"

namespace {

using SkinTest::NotifyRecorder;
using SkinTest::SkinWindow;
using Types = std::vector<std::wstring>;

// A title bar with a button, then three pages: two buttons; a label, a disabled button, a
// hidden button and a box with an edit and a check box; a page with a label only.
constexpr wchar_t kPages[] =
    L"<Window size=\"300,60\"><VerticalLayout>"
    L"<HorizontalLayout name=\"bar\" height=\"20\">"
    L"<Button name=\"top\" width=\"40\"/><Label name=\"caption\" width=\"40\"/>"
    L"</HorizontalLayout>"
    L"<TabLayout name=\"pages\">"
    L"<HorizontalLayout name=\"page0\">"
    L"<Button name=\"first\" width=\"40\"/><Option name=\"opt\" width=\"40\"/>"
    L"</HorizontalLayout>"
    L"<HorizontalLayout name=\"page1\">"
    L"<Label name=\"note\" width=\"40\"/><Button name=\"off\" width=\"40\" enabled=\"false\"/>"
    L"<Button name=\"gone\" width=\"40\" visible=\"false\"/>"
    L"<HorizontalLayout name=\"box\" width=\"80\">"
    L"<Edit name=\"edit\" width=\"40\"/><CheckBox name=\"check\" width=\"40\"/>"
    L"</HorizontalLayout>"
    L"</HorizontalLayout>"
    L"<HorizontalLayout name=\"page2\"><Label name=\"only\" width=\"40\"/></HorizontalLayout>"
    L"</TabLayout>"
    L"</VerticalLayout></Window>";

// Tab as the system delivers it, with Shift (and Ctrl) held as asked: the key state is the
// thread's, which the manager reads.
void PressTab(HWND target, bool shift, bool control = false) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = control ? 0x80 : 0;
    ::SetKeyboardState(keys);
    ::SendMessageW(target, WM_KEYDOWN, VK_TAB, 0);
    keys[VK_SHIFT] = 0;
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
}

class SkinKeyboard : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Ready()) << window_.Error();
        window_.Paint();
        window_.Manager().AddNotifier(&recorder_);
        pages_ = window_.Find<DuiLib::CTabLayoutUI>(L"pages");
        ASSERT_NE(pages_, nullptr);
    }
    DuiLib::CControlUI* Control(const wchar_t* name) { return window_.Find<DuiLib::CControlUI>(name); }
    std::wstring FocusName() {
        DuiLib::CControlUI* focus = window_.Manager().GetFocus();
        return focus ? focus->GetName() : L"(none)";
    }
    void Key(WPARAM key) { ::SendMessageW(window_.Window(), WM_KEYDOWN, key, 0); }
    std::vector<std::wstring> Clicks() const {
        std::vector<std::wstring> senders;
        for (const auto& record : recorder_.records) {
            if (record.type == L"click")
                senders.push_back(record.sender);
        }
        return senders;
    }

    SkinWindow window_{kPages, 300, 60};
    NotifyRecorder recorder_;
    DuiLib::CTabLayoutUI* pages_ = nullptr;
};

TEST_F(SkinKeyboard, TabAndShiftTabGoRoundTheControlsThatTakeInput) {
    HWND window = window_.Window();
    std::vector<std::wstring> seen;
    for (int i = 0; i < 4; ++i) {
        PressTab(window, false);
        seen.push_back(FocusName());
    }
    EXPECT_EQ(seen, (Types{L"top", L"first", L"opt", L"top"}));
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        PressTab(window, true);
        seen.push_back(FocusName());
    }
    EXPECT_EQ(seen, (Types{L"opt", L"first", L"top"}));

    // From no focus Shift+Tab starts at the last one; Ctrl+Tab is not Tab.
    window_.Manager().SetFocus(nullptr);
    PressTab(window, true);
    EXPECT_EQ(FocusName(), L"opt");
    PressTab(window, false, true);
    EXPECT_EQ(FocusName(), L"opt");

    // Page 1: the label, the disabled and the hidden button are passed over, and so is
    // everything on the pages that are not shown.
    window_.Manager().SetFocus(Control(L"top"));
    pages_->SelectItem(1);
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        PressTab(window, false);
        seen.push_back(FocusName());
    }
    EXPECT_EQ(seen, (Types{L"edit", L"check", L"top"}));
}

TEST_F(SkinKeyboard, TabLeavesTheNativeEditBoxAndTypesNoTab) {
    pages_->SelectItem(1);
    auto* edit = window_.Find<DuiLib::CEditUI>(L"edit");
    window_.Manager().SetFocus(edit);
    HWND box = edit->GetNativeWindow();
    ASSERT_NE(box, nullptr);
    const std::wstring text = edit->GetText();
    ::SendMessageW(box, WM_CHAR, L'\t', 0);
    ::SendMessageW(box, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(FocusName(), L"check");
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_EQ(edit->GetText(), text);
    // Back with Shift+Tab from the window, forward again from the new box.
    PressTab(window_.Window(), true);
    ASSERT_EQ(FocusName(), L"edit");
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    ::SendMessageW(edit->GetNativeWindow(), WM_KEYDOWN, VK_TAB, 0);
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(FocusName(), L"top");
}

// The focused button is hidden or disabled, itself or through its container: the focus leaves
// it ("killfocus"), and nothing can give it back while that lasts.
TEST_F(SkinKeyboard, FocusLeavesWhatIsHiddenOrDisabledAlsoThroughItsContainer) {
    struct Case {
        const wchar_t* name;
        const wchar_t* target;
        bool hide;
    };
    const Case cases[] = {
        {L"button hidden", L"top", true},
        {L"button disabled", L"top", false},
        {L"container hidden", L"bar", true},
        {L"container disabled", L"bar", false},
    };
    auto* top = Control(L"top");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        DuiLib::CControlUI* target = Control(c.target);
        window_.Manager().SetFocus(top);
        ASSERT_TRUE(top->IsFocused());
        recorder_.records.clear();
        if (c.hide)
            target->SetVisible(false);
        else
            target->SetEnabled(false);
        EXPECT_EQ(window_.Manager().GetFocus(), nullptr);
        EXPECT_FALSE(top->IsFocused());
        EXPECT_EQ(recorder_.Types(), (Types{L"killfocus"}));
        window_.Manager().SetFocus(top);
        EXPECT_EQ(window_.Manager().GetFocus(), nullptr);
        Key(VK_RETURN);
        EXPECT_TRUE(Clicks().empty());
        if (c.hide)
            target->SetVisible(true);
        else
            target->SetEnabled(true);
    }
    // Hiding something else leaves the focus alone.
    window_.Manager().SetFocus(top);
    Control(L"page0")->SetVisible(false);
    EXPECT_EQ(FocusName(), L"top");
}

// A page change takes the focus along when it was on the old page or nowhere, to the first
// control of the new page that takes input (none on a page without one); a focus outside the
// tab layout stays. The focus has moved before the window hears "tabselect".
TEST_F(SkinKeyboard, PageChangeTakesTheFocusToTheNewPagesFirstControl) {
    window_.Manager().SetFocus(Control(L"first"));
    recorder_.records.clear();
    ASSERT_TRUE(pages_->SelectItem(1));
    EXPECT_EQ(FocusName(), L"edit");
    EXPECT_EQ(recorder_.Types(), (Types{L"killfocus", L"setfocus", L"tabselect"}));
    EXPECT_EQ(recorder_.records[0].sender, L"first");

    pages_->SelectItem(2);
    EXPECT_EQ(FocusName(), L"(none)");
    pages_->SelectItem(0, false);
    EXPECT_EQ(FocusName(), L"first");

    window_.Manager().SetFocus(Control(L"top"));
    pages_->SelectItem(1);
    EXPECT_EQ(FocusName(), L"top");
}

// A page change while another window holds the keyboard (a dialog over the window) gives the
// page's edit the focus but leaves the keyboard with that window; the edit's box takes it when
// the window gets it back.
TEST_F(SkinKeyboard, AFocusMovedBehindADialogLeavesTheKeyboardWithTheDialog) {
    HWND window = window_.Window();
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    ::SetFocus(window);
    HWND dialog = ::CreateWindowExW(0, L"STATIC", L"dialog", WS_POPUP | WS_VISIBLE, 0, 100, 100, 50, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(dialog, nullptr);
    ::SetForegroundWindow(dialog);
    ::SetFocus(dialog);
    ASSERT_EQ(::GetFocus(), dialog);

    pages_->SelectItem(1);
    auto* edit = window_.Find<DuiLib::CEditUI>(L"edit");
    ASSERT_EQ(FocusName(), L"edit");
    ASSERT_NE(edit->GetNativeWindow(), nullptr);
    EXPECT_EQ(::GetFocus(), dialog);

    ::DestroyWindow(dialog);
    ::SetForegroundWindow(window);
    ::SetFocus(window);
    EXPECT_EQ(::GetFocus(), edit->GetNativeWindow());
}

// The fault of the installer's finish page: a button of a page that is no longer shown keeps
// no focus, so Enter and Space reach nothing; and the button itself refuses to be activated
// while its page (or a container) is hidden or disabled.
TEST_F(SkinKeyboard, EnterAndSpaceReachNoButtonOfAPageThatIsNotShown) {
    auto* first = window_.Find<DuiLib::CButtonUI>(L"first");
    window_.Manager().SetFocus(first);
    pages_->SelectItem(2);
    Key(VK_RETURN);
    Key(VK_SPACE);
    EXPECT_TRUE(Clicks().empty());
    EXPECT_FALSE(first->IsFocused());

    // Even a key sent to it directly, as a focus left behind would have sent it.
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(first->Activate());
    DuiLib::ControlEvent key;
    key.type = DuiLib::ControlEventType::KeyDown;
    key.wParam = VK_RETURN;
    first->DoEvent(key);
    EXPECT_TRUE(Clicks().empty());

    auto* top = window_.Find<DuiLib::CButtonUI>(L"top");
    Control(L"bar")->SetEnabled(false);
    EXPECT_FALSE(top->Activate());
    Control(L"bar")->SetEnabled(true);
    EXPECT_TRUE(top->Activate());
    EXPECT_EQ(Clicks(), (Types{L"top"}));
}

// Enter and Space still click the focused button; Escape is none of the toolkit's business.
TEST_F(SkinKeyboard, EnterAndSpaceClickTheFocusedButtonAndEscapeDoesNothing) {
    PressTab(window_.Window(), false);
    ASSERT_EQ(FocusName(), L"top");
    Key(VK_ESCAPE);
    Key(VK_RETURN);
    Key(VK_SPACE);
    EXPECT_EQ(Clicks(), (Types{L"top", L"top"}));
    EXPECT_EQ(FocusName(), L"top");
}

}  // namespace
