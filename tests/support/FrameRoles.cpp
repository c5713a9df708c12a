#include "tests/support/FrameRoles.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>

#include "duilib/ButtonUI.h"
#include "duilib/DuiFrame.h"
#include "duilib/LabelUI.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/WndShadow.h"

namespace {

// The installer's animation controls are drawn by their base classes here.
class BaseClassFrame : public DuiLib::CDuiFrame {
public:
    explicit BaseClassFrame(const std::wstring& skin)
        : CDuiFrame(DuiLib::SkinDescription::ForSkinFile(skin)) {}

    std::unique_ptr<DuiLib::CControlUI> CreateCustomControl(std::wstring_view className) override {
        if (className == L"SequenceLabel")
            return std::make_unique<DuiLib::CLabelUI>();
        if (className == L"SequenceButton")
            return std::make_unique<DuiLib::CButtonUI>();
        return nullptr;
    }
};

void PrepareToolkit() {
    DuiLib::CSkinManagerUI::SetResourceModule(::GetModuleHandleW(nullptr));
    DuiLib::CSkinManagerUI::SetArchiveFormat7z(true);
    DuiLib::CWndShadow::Initialize(::GetModuleHandleW(nullptr));
}

constexpr wchar_t kBackdropClass[] = L"LumivaneFrameBackdrop";

// A light, full-screen window for the frame and its shadow to sit on.
HWND CreateBackdrop() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hbrBackground = ::CreateSolidBrush(RGB(0xF3, 0xF5, 0xF8));
    windowClass.lpszClassName = kBackdropClass;
    ::RegisterClassExW(&windowClass);
    return ::CreateWindowExW(0, kBackdropClass, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                             ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), nullptr,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

void CALLBACK CloseWhenDue(HWND window, UINT, UINT_PTR, DWORD) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

int RunFrameMissingSkinRole() {
    PrepareToolkit();
    BaseClassFrame frame(L"NoSuchWnd.xml");
    frame.Create(nullptr, L"Vanelume", 0x10CF0000, 0);
    return 0;
}

int RunFrameShowRole(const wchar_t* skin, const wchar_t* milliseconds) {
    PrepareToolkit();
    HWND backdrop = CreateBackdrop();
    BaseClassFrame frame(skin);
    if (!backdrop || !frame.Create(nullptr, L"Vanelume", 0x10CF0000, 0))
        return 2;
    frame.CenterWindow();
    // The frame closes itself when the time is up; the timer message reaches its loop.
    ::SetTimer(frame.GetHWND(), 0x4C56, static_cast<UINT>(std::wcstoul(milliseconds, nullptr, 10)),
               &CloseWhenDue);
    frame.ShowModal();
    ::DestroyWindow(backdrop);
    return 0;
}
