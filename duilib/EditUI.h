#pragma once
// CEditUI: single-line text input. The control paints its text like a label; while it has
// the keyboard focus a native EDIT child window over its text area does the editing, and
// its text flows back into the control ("textchanged"; Enter sends "return"; Tab moves on to
// the next control, as everywhere in the window).

#include <windows.h>

#include <memory>
#include <type_traits>

#include "duilib/LabelUI.h"

namespace DuiLib {

class CEditUI : public CLabelUI {
public:
    static constexpr int kDefaultMaxChar = 255;

    CEditUI();
    ~CEditUI() override;
    std::wstring_view GetClass() const override { return L"Edit"; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;
    bool IsFocusable() const override { return true; }
    void DoEvent(ControlEvent& event) override;
    void SetPos(const UiRect& pos) override;
    // The manager made the fonts again; the native box still holds the old one.
    void OnDpiChanged() override;
    void SetVisible(bool visible) override;

    // Text longer than the maximum is cut.
    void SetText(std::wstring_view text) override;
    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int maxChar);
    bool IsReadOnly() const { return readOnly_; }
    HWND GetNativeWindow() const override { return native_.get(); }

protected:
    void PaintText(HDC dc) override;

private:
    struct WindowDestroyer {
        void operator()(HWND window) const {
            if (window)
                ::DestroyWindow(window);
        }
    };
    using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

    void CreateNativeEdit();
    void DestroyNativeEdit();
    void ReadNativeText();
    static LRESULT CALLBACK NativeEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    int maxChar_ = kDefaultMaxChar;
    bool readOnly_ = false;
    bool password_ = false;
    bool numberOnly_ = false;
    bool autoSelectAll_ = false;
    bool settingText_ = false;
    UniqueWindow native_;
    WNDPROC nativeProc_ = nullptr;
};

}  // namespace DuiLib
