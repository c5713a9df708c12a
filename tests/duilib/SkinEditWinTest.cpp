// The edit control with its native edit box: focus brings it, typing flows back into the
// control as "textchanged", Enter is "return", and losing focus keeps the text.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duilib/EditUI.h"
#include "duilib/SkinManagerUI.h"
#include "tests/duilib/SkinWinTestSupport.h"

namespace {

using SkinTest::NotifyRecorder;
using SkinTest::SkinWindow;
using Types = std::vector<std::wstring>;

// The window is 200 wide and the button takes 40, leaving the edit from 0 to 160; text padding of
// 10 on each side puts the text area at 10 to 150.
constexpr wchar_t kForm[] =
    L"<Window size=\"200,30\"><HorizontalLayout><Edit name=\"dir\" text=\"C:\\Lumivane\" "
    L"textpadding=\"10,0,10,0\"/>"
    L"<Button name=\"ok\" width=\"40\"/></HorizontalLayout></Window>";

class SkinEdit : public testing::Test {
protected:
    // Paint runs before the lookup and the clicks so the controls are laid out; the recorder is
    // added last so it records only notifications caused by each test.
    void SetUp() override {
        ASSERT_TRUE(window_.Ready()) << window_.Error();
        window_.Paint();
        edit_ = window_.Find<DuiLib::CEditUI>(L"dir");
        ASSERT_NE(edit_, nullptr);
        window_.Manager().AddNotifier(&recorder_);
    }
    // Sends a down and up pair straight to the window procedure at client coordinates, acting as a
    // click without going through the message queue.
    void Click(int x, int y) {
        ::SendMessageW(window_.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::SendMessageW(window_.Window(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    SkinWindow window_{kForm, 200, 30};
    DuiLib::CEditUI* edit_ = nullptr;
    NotifyRecorder recorder_;
};

// 300 characters set by code are cut to 255, the control's maximum when the form sets none.
TEST_F(SkinEdit, TextSetByCodeIsCutAtTheMaximum) {
    edit_->SetText(std::wstring(300, L'x'));
    EXPECT_EQ(edit_->GetText().size(), 255u);
    EXPECT_EQ(edit_->GetMaxChar(), 255);
}

TEST_F(SkinEdit, FocusShowsANativeEditWithTheTextOverTheTextArea) {
    // No native box exists until the control gains focus.
    EXPECT_EQ(edit_->GetNativeWindow(), nullptr);
    Click(50, 15);
    HWND native = edit_->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    // The box is a child of the skin window itself.
    EXPECT_EQ(::GetParent(native), window_.Window());
    wchar_t text[64] = {};
    ::GetWindowTextW(native, text, 64);
    EXPECT_STREQ(text, L"C:\\Lumivane");
    // The native box carries the same 255-character limit as the control.
    EXPECT_EQ(::SendMessageW(native, EM_GETLIMITTEXT, 0, 0), 255);
    RECT rect{};
    ::GetWindowRect(native, &rect);
    ::MapWindowPoints(nullptr, window_.Window(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 150);
    // The click produces exactly one notification, setfocus.
    EXPECT_EQ(recorder_.Types(), (Types{L"setfocus"}));
}

TEST_F(SkinEdit, TypingChangesTheControlsTextAndEnterReturns) {
    window_.Manager().SetFocus(edit_);
    HWND native = edit_->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    ::SendMessageW(native, EM_SETSEL, 11, 11);
    ::SendMessageW(native, WM_CHAR, L'2', 0);
    EXPECT_EQ(edit_->GetText(), L"C:\\Lumivane2");
    ::SendMessageW(native, WM_CHAR, VK_RETURN, 0);
    // The typed character raises textchanged, and Enter raises return.
    EXPECT_EQ(recorder_.Types(), (Types{L"setfocus", L"textchanged", L"return"}));
    // Text set by the window's code reaches the box without a "textchanged".
    edit_->SetText(L"D:\\Apps");
    wchar_t text[64] = {};
    ::GetWindowTextW(native, text, 64);
    EXPECT_STREQ(text, L"D:\\Apps");
    // The count stays at 3, so SetText updated the visible box without notifying anyone.
    EXPECT_EQ(recorder_.records.size(), 3u);
}

TEST_F(SkinEdit, LosingFocusKeepsTheTextAndRemovesTheBox) {
    window_.Manager().SetFocus(edit_);
    HWND native = edit_->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    ::SendMessageW(native, WM_CHAR, L'x', 0);
    // Captured before the click, so the comparison is with what was typed into the box.
    const std::wstring typed = edit_->GetText();
    // (180,15) lies on the button, which spans 160 to 200, so focus leaves the edit.
    Click(180, 15);
    EXPECT_EQ(edit_->GetNativeWindow(), nullptr);
    // The native window is destroyed, not just hidden.
    EXPECT_FALSE(::IsWindow(native));
    EXPECT_EQ(edit_->GetText(), typed);
    EXPECT_FALSE(edit_->IsFocused());
}

// Marks only Escape key-downs as handled and lets every other message pass.
class EscapeSwallower : public DuiLib::IMessageFilterUI {
public:
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM, bool& handled) override {
        handled = message == WM_KEYDOWN && wParam == VK_ESCAPE;
        return 0;
    }
};

TEST_F(SkinEdit, PreMessageFiltersSeeKeysOfTheWindowAndOfItsEditBox) {
    EscapeSwallower filter;
    window_.Manager().AddPreMessageFilter(&filter);
    window_.Manager().SetFocus(edit_);
    HWND native = edit_->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    // MSG fields in order: window, message, wParam, lParam, time, point.
    MSG escapeInBox{native, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    MSG escapeInWindow{window_.Window(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    MSG letter{native, WM_KEYDOWN, 'A', 0, 0, {}};
    MSG paint{window_.Window(), WM_PAINT, 0, 0, 0, {}};
    // TranslateMessage returns true when a filter handled the message, whether it was addressed to
    // the edit box or to the skin window.
    EXPECT_TRUE(DuiLib::CSkinManagerUI::TranslateMessage(&escapeInBox));
    EXPECT_TRUE(DuiLib::CSkinManagerUI::TranslateMessage(&escapeInWindow));
    // A letter key and a paint message pass through unhandled.
    EXPECT_FALSE(DuiLib::CSkinManagerUI::TranslateMessage(&letter));
    EXPECT_FALSE(DuiLib::CSkinManagerUI::TranslateMessage(&paint));
    window_.Manager().RemovePreMessageFilter(&filter);
    // Once the filter is removed nothing handles Escape, so the same message is no longer
    // swallowed.
    EXPECT_FALSE(DuiLib::CSkinManagerUI::TranslateMessage(&escapeInBox));
}

}  // namespace
