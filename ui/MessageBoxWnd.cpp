#include "ui/MessageBoxWnd.h"

#include "duilib/SkinDescription.h"

using namespace DuiLib;

CMessageBoxWnd::CMessageBoxWnd(const std::wstring& skinFile)
    : CDuiFrame(SkinDescription::ForSkinFile(skinFile)) {}

bool CMessageBoxWnd::Open(HWND owner) {
    // Without WS_VISIBLE the dialog never flashes at the default position before it is centred.
    return Create(owner, kSystemCaption, kWindowStyle & ~static_cast<DWORD>(WS_VISIBLE), 0) != nullptr;
}

void CMessageBoxWnd::SetTexts(std::optional<std::wstring_view> text,
                              std::optional<std::wstring_view> caption) {
    if (text && textLbl_)
        textLbl_->SetText(*text);
    if (caption && captionLbl_)
        captionLbl_->SetText(*caption);
}

void CMessageBoxWnd::OnInitWindow() {
    CDuiFrame::OnInitWindow();
    HWND window = GetHWND();
    const LONG_PTR style =
        (GetStyle() & ~static_cast<LONG_PTR>(WS_MAXIMIZEBOX)) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    ::SetWindowLongPtrW(window, GWL_STYLE, style);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_TOPMOST);
    ::SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle);
    okBtn_ = manager_.FindControl(std::wstring_view(L"okBtn"));
    cancelBtn_ = manager_.FindControl(std::wstring_view(L"cancelBtn"));
    textLbl_ = manager_.FindControl(std::wstring_view(L"textLbl"));
    captionLbl_ = manager_.FindControl(std::wstring_view(L"captionLbl"));
}

void CMessageBoxWnd::OnClick(SkinNotify& notify) {
    if (ending_ || !notify.sender)
        return;
    const std::wstring& name = notify.sender->GetName();
    result_ = MessageBoxResultForButton(name);
    if (result_ == kMessageBoxOther) {
        // The base knows the standard buttons: "closebtn" closes the window.
        CDuiFrame::OnClick(notify);
        ending_ = name == L"closebtn";
    } else {
        Close(static_cast<UINT>(result_));
        ending_ = true;
    }
}

int ShowMessageBox(HWND parent, const std::wstring& skinFile, std::optional<std::wstring_view> text,
                   std::optional<std::wstring_view> caption) {
    CMessageBoxWnd dialog(skinFile);
    if (!dialog.Open(parent))
        return dialog.GetResult();
    dialog.SetTexts(text, caption);
    dialog.CenterWindow();
    // ShowModal gives the owner back however the dialog ends (a button, Alt+F4, the system);
    // a dialog raised while another one is up finds the owner disabled already and leaves it
    // so, or the user could reach the main window behind the first dialog.
    dialog.ShowModal();
    return dialog.GetResult();
}
