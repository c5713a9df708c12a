#include "duilib/EditUI.h"

#include <algorithm>
#include <vector>

#include "duilib/SkinManagerUI.h"
#include "duilib/SkinRender.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

namespace {

// Marks a native edit as ours and leads from it back to its control.
constexpr wchar_t kEditProperty[] = L"DuiLib.CEditUI";

}  // namespace

CEditUI::CEditUI() = default;

CEditUI::~CEditUI() {
    DestroyNativeEdit();
}

void CEditUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"maxchar")
        SetMaxChar(ParseSkinInt(value));
    else if (name == L"readonly")
        readOnly_ = ParseSkinBool(value);
    else if (name == L"password")
        password_ = ParseSkinBool(value);
    else if (name == L"numberonly")
        numberOnly_ = ParseSkinBool(value);
    else if (name == L"autoselall")
        autoSelectAll_ = ParseSkinBool(value);
    else
        CLabelUI::ApplyAttribute(name, value);
}

void CEditUI::SetMaxChar(int maxChar) {
    maxChar_ = std::max(maxChar, 0);
    if (text_.size() > static_cast<std::size_t>(maxChar_))
        SetText(text_);
    if (native_)
        ::SendMessageW(native_.get(), EM_LIMITTEXT, static_cast<WPARAM>(maxChar_), 0);
}

void CEditUI::SetText(std::wstring_view text) {
    const std::wstring_view kept = text.substr(0, static_cast<std::size_t>(maxChar_));
    CLabelUI::SetText(kept);
    if (native_) {
        std::vector<wchar_t> current(static_cast<std::size_t>(maxChar_) + 2);
        ::GetWindowTextW(native_.get(), current.data(), static_cast<int>(current.size()));
        if (text_ != current.data()) {
            // The code's own change is no "textchanged": that is for the user's typing.
            settingText_ = true;
            ::SetWindowTextW(native_.get(), text_.c_str());
            settingText_ = false;
        }
    }
}

void CEditUI::SetPos(const UiRect& pos) {
    CLabelUI::SetPos(pos);
    if (native_) {
        const UiRect area = GetDpiScale().Inset(pos_, textPadding_);
        ::MoveWindow(native_.get(), area.left, area.top, area.Width(), area.Height(), TRUE);
    }
}

void CEditUI::OnDpiChanged() {
    if (native_ && manager_)
        ::SendMessageW(native_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(manager_->GetFont(font_)), TRUE);
}

void CEditUI::SetVisible(bool visible) {
    if (!visible)
        DestroyNativeEdit();
    CLabelUI::SetVisible(visible);
}

void CEditUI::PaintText(HDC dc) {
    if (native_ || text_.empty() || !manager_)
        return;
    if (password_) {
        const std::wstring masked(text_.size(), L'*');
        CSkinRender::DrawText(dc, GetDpiScale().Inset(pos_, textPadding_), masked, CurrentTextColor(),
                              manager_->GetFont(font_), textStyle_);
        return;
    }
    CLabelUI::PaintText(dc);
}

void CEditUI::DoEvent(ControlEvent& event) {
    switch (event.type) {
        case ControlEventType::SetFocus:
            CLabelUI::DoEvent(event);
            if (IsEnabled())
                CreateNativeEdit();
            return;
        case ControlEventType::KillFocus:
            ReadNativeText();
            DestroyNativeEdit();
            CLabelUI::DoEvent(event);
            return;
        case ControlEventType::Command:
            if (event.wParam == EN_CHANGE && !settingText_) {
                ReadNativeText();
                Notify(L"textchanged");
            }
            return;
        case ControlEventType::SetCursor:
            ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            event.handled = true;
            return;
        default:
            CLabelUI::DoEvent(event);
    }
}

void CEditUI::CreateNativeEdit() {
    if (native_ || !manager_ || !manager_->GetPaintWindow())
        return;
    const UiRect area = GetDpiScale().Inset(pos_, textPadding_);
    DWORD style = WS_CHILD | ES_AUTOHSCROLL;
    if (password_)
        style |= ES_PASSWORD;
    if (readOnly_)
        style |= ES_READONLY;
    if (numberOnly_)
        style |= ES_NUMBER;
    HWND native =
        ::CreateWindowExW(0, L"EDIT", text_.c_str(), style, area.left, area.top, area.Width(), area.Height(),
                          manager_->GetPaintWindow(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!native)
        return;
    native_.reset(native);
    ::SetPropW(native, kEditProperty, this);
    nativeProc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(native, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CEditUI::NativeEditProc)));
    ::SendMessageW(native, WM_SETFONT, reinterpret_cast<WPARAM>(manager_->GetFont(font_)), FALSE);
    ::SendMessageW(native, EM_LIMITTEXT, static_cast<WPARAM>(maxChar_), 0);
    const int length = static_cast<int>(text_.size());
    ::SendMessageW(native, EM_SETSEL, autoSelectAll_ ? 0 : length, length);
    ::ShowWindow(native, SW_SHOWNOACTIVATE);
    // The box takes the keyboard only from its own window: a focus that arrives while a dialog
    // holds the keyboard (a page change behind it) must not pull the keyboard away from there.
    // The window hands the keyboard on when it gets it back (WM_SETFOCUS).
    HWND window = manager_->GetPaintWindow();
    HWND keyboard = ::GetFocus();
    if (keyboard == window || ::IsChild(window, keyboard))
        ::SetFocus(native);
    Invalidate();
}

void CEditUI::ReadNativeText() {
    if (!native_)
        return;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(maxChar_) + 2);
    ::GetWindowTextW(native_.get(), buffer.data(), static_cast<int>(buffer.size()));
    CLabelUI::SetText(std::wstring_view(buffer.data()).substr(0, static_cast<std::size_t>(maxChar_)));
}

void CEditUI::DestroyNativeEdit() {
    if (!native_)
        return;
    HWND native = native_.get();
    // Keyboard input goes back to the window rather than nowhere.
    if (::GetFocus() == native && manager_ && manager_->GetPaintWindow())
        ::SetFocus(manager_->GetPaintWindow());
    if (nativeProc_)
        ::SetWindowLongPtrW(native, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(nativeProc_));
    ::RemovePropW(native, kEditProperty);
    nativeProc_ = nullptr;
    native_.reset();
    Invalidate();
}

LRESULT CALLBACK CEditUI::NativeEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CEditUI*>(::GetPropW(window, kEditProperty));
    if (!self || !self->nativeProc_)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // A single-line edit beeps on Enter; here Enter is the "return" notification instead.
    if (message == WM_CHAR && wParam == VK_RETURN) {
        self->ReadNativeText();
        self->Notify(L"return");
        return 0;
    }
    // Tab leaves the box for the next control, as it does everywhere in the window (moving
    // the focus destroys this box: nothing may touch it afterwards). Its character is no text.
    if (message == WM_KEYDOWN && wParam == VK_TAB && self->manager_ && self->manager_->OnTabKey())
        return 0;
    if (message == WM_CHAR && wParam == L'\t')
        return 0;
    if (message == WM_NCDESTROY) {
        // Destroyed with its parent window: forget it rather than destroy it again later.
        const WNDPROC original = self->nativeProc_;
        ::RemovePropW(window, kEditProperty);
        self->nativeProc_ = nullptr;
        (void)self->native_.release();
        return ::CallWindowProcW(original, window, message, wParam, lParam);
    }
    if (message == WM_GETDLGCODE)
        return ::CallWindowProcW(self->nativeProc_, window, message, wParam, lParam) | DLGC_WANTALLKEYS;
    return ::CallWindowProcW(self->nativeProc_, window, message, wParam, lParam);
}

}  // namespace DuiLib
