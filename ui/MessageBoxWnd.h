#pragma once
// CMessageBoxWnd: the one window class behind every dialog of the installer (plain messages,
// the exit question, the network tip, the existing-installation choice), and ShowMessageBox,
// the one way they are shown. The skin decides the look and which buttons exist; the result
// says which button ended the dialog (MessageBoxResult). UI thread only.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "duilib/ControlUI.h"
#include "duilib/DuiFrame.h"
#include "duilib/SkinNotify.h"
#include "ui/MessageBoxResult.h"

class CMessageBoxWnd : public DuiLib::CDuiFrame {
public:
    // The system caption every dialog carries; it is not drawn, the skin has no system caption bar.
    static constexpr wchar_t kSystemCaption[] = L"消息框";
    static constexpr DWORD kWindowStyle = 0x10CF0000;

    // skinFile names the description in the embedded skin archive, e.g. "ExitTipWnd.xml".
    explicit CMessageBoxWnd(const std::wstring& skinFile);

    // Creates the window owned by owner, hidden: ShowModal shows it once it is in place.
    bool Open(HWND owner);
    // An absent text or caption leaves the skin's own; a given one (even empty) replaces it.
    void SetTexts(std::optional<std::wstring_view> text, std::optional<std::wstring_view> caption);

    MessageBoxResult GetResult() const { return result_; }
    DuiLib::CControlUI* GetOkButton() const { return okBtn_; }
    DuiLib::CControlUI* GetCancelButton() const { return cancelBtn_; }
    DuiLib::CControlUI* GetTextLabel() const { return textLbl_; }
    DuiLib::CControlUI* GetCaptionLabel() const { return captionLbl_; }

protected:
    void OnInitWindow() override;
    void OnClick(DuiLib::SkinNotify& notify) override;

private:
    MessageBoxResult result_ = kMessageBoxCancel;
    // Once a button has asked the window to close, later clicks (already queued behind the
    // close) must not change what the user chose.
    bool ending_ = false;
    DuiLib::CControlUI* okBtn_ = nullptr;
    DuiLib::CControlUI* cancelBtn_ = nullptr;
    DuiLib::CControlUI* textLbl_ = nullptr;
    DuiLib::CControlUI* captionLbl_ = nullptr;
};

// Shows the dialog built from skinFile modally over parent (centred on it, or on the work area
// when parent is null or hidden) and returns how it ended. parent is disabled meanwhile, its
// messages are still dispatched; afterwards it is as enabled as it was before, and it has the
// activation and the focus back, however the dialog ended (its buttons, Alt+F4, the system's
// close, DestroyWindow: those others give kMessageBoxCancel). A dialog that cannot be created
// returns kMessageBoxCancel, the answer of a dialog closed without a choice.
int ShowMessageBox(HWND parent, const std::wstring& skinFile,
                   std::optional<std::wstring_view> text = std::nullopt,
                   std::optional<std::wstring_view> caption = std::nullopt);
