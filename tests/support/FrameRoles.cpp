/*
 * Entry points for child roles that put installer frames on screen. Each role calls PrepareToolkit
 * first and builds frames through BaseClassFrame, which uses plain labels and buttons for the two
 * sequence control classes. RunFrameShowRole ends the frame's modal loop with a timer that posts
 * WM_CLOSE. RunFrameDpiRole opens windows, measures them, and clicks the close button with posted
 * messages. It then pumps with PumpFor until the window is gone and reports everything as one
 * debug string for a debugging parent to read.
 */
#include "tests/support/FrameRoles.h"

#include <windows.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// Resources come from this executable's module and are read as a 7z archive; the shadow is set up
// for the same module.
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

// Once the window that owns the timer is destroyed, the timer is destroyed with it, so later ticks
// reach nothing.
void CALLBACK CloseWhenDue(HWND window, UINT, UINT_PTR, DWORD) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
}

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, as the manifest of LumivaneSetup.exe asks.
bool BecomePerMonitorAware() {
    using SetContextFunction = BOOL(WINAPI*)(HANDLE);
    // user32 is delay-loaded here: nothing has needed it yet.
    HMODULE user32 = ::LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Where SetProcessDpiAwarenessContext does not exist, this returns false and leaves awareness
    // unchanged.
    const auto setContext = reinterpret_cast<SetContextFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    return setContext && setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));
}

// Dispatches every queued message and sleeps 10 ms, until done returns true or the time is up. The
// unsigned tick difference stays right across a GetTickCount wraparound, and the default done
// never ends early.
void PumpFor(
    DWORD milliseconds, const std::function<bool()>& done = [] { return false; }) {
    const DWORD start = ::GetTickCount();
    while (!done() && ::GetTickCount() - start < milliseconds) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
}

// WM_NCHITTEST takes screen coordinates, so the client point is converted first.
LRESULT HitTestAt(HWND window, int x, int y) {
    POINT screen{x, y};
    ::ClientToScreen(window, &screen);
    return ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
}

SIZE WindowSize(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

int FontHeight(HFONT font) {
    LOGFONTW logFont{};
    ::GetObjectW(font, sizeof(logFont), &logFont);
    return logFont.lfHeight;
}

}  // namespace

int RunFrameMissingSkinRole() {
    PrepareToolkit();
    BaseClassFrame frame(L"NoSuchWnd.xml");
    // A missing description is meant to end the process with 1, so returning 0 shows the test that
    // it did not.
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
    // ShowModal returns once the timer's WM_CLOSE has closed the frame; only then is the backdrop
    // destroyed.
    frame.ShowModal();
    ::DestroyWindow(backdrop);
    return 0;
}

int RunFrameDpiRole() {
    const bool aware = BecomePerMonitorAware();
    PrepareToolkit();
    SIZE dialogSize{};
    {
        // The dialog lives only in this block, so its window is gone before the main window opens;
        // only its size is kept.
        BaseClassFrame dialog(L"MessageBox2Wnd.xml");
        if (!dialog.Create(nullptr, L"Vanelume", 0x10CF0000 & ~WS_VISIBLE, 0))
            return 2;
        dialogSize = WindowSize(dialog.GetHWND());
    }

    BaseClassFrame main(L"MainWnd.xml");
    // Created hidden, then shown without activation so that it does not take the focus. The 300 ms
    // pump lets its show messages run before anything is measured.
    if (!main.Create(nullptr, L"Vanelume", 0x10CF0000 & ~WS_VISIBLE, 0))
        return 2;
    HWND window = main.GetHWND();
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    PumpFor(300);
    DuiLib::CSkinManagerUI& manager = main.GetManager();
    const DuiLib::DpiScale& scale = manager.GetDpiScale();
    const SIZE mainSize = WindowSize(window);
    // In the caption band's last rows, over the title row's empty middle, and just below it.
    const LRESULT inBand = HitTestAt(window, scale.Edge(300), scale.Edge(35) - 2);
    const LRESULT belowBand = HitTestAt(window, scale.Edge(300), scale.Edge(35) + 2);
    DuiLib::UiRect close;
    if (DuiLib::CControlUI* button = manager.FindControl(std::wstring_view(L"closebtn")))
        close = button->GetPos();
    RECT mainRect{};
    RECT shadowRect{};
    ::GetWindowRect(window, &mainRect);
    ::GetWindowRect(main.GetShadow().GetHWND(), &shadowRect);
    const DuiLib::ShadowSettings& shadow = main.GetShadow().GetSettings();

    // The close button's own centre, as a user's click reaches it.
    const LPARAM at = MAKELPARAM((close.left + close.right) / 2, (close.top + close.bottom) / 2);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(window, WM_LBUTTONUP, 0, at);
    // The click counts as handled when the window goes away; ten seconds without that leaves
    // closed=0 in the report.
    PumpFor(10000, [window] { return !::IsWindow(window); });
    const bool closed = !::IsWindow(window);

    // swprintf writes at most 512 characters and cuts a longer report short.
    wchar_t line[512];
    std::swprintf(line, 512,
                  L"frame-dpi aware=%d dpi=%d main=%ldx%ld dialog=%ldx%ld font=%d band=%ld below=%ld "
                  L"close=%d,%d,%d,%d closed=%d shadow=%d,%d,%d at=%ld,%ld size=%ldx%ld",
                  aware ? 1 : 0, scale.Dpi(), mainSize.cx, mainSize.cy, dialogSize.cx, dialogSize.cy,
                  FontHeight(manager.GetFont(0)), static_cast<long>(inBand), static_cast<long>(belowBand),
                  close.left, close.top, close.right, close.bottom, closed ? 1 : 0, shadow.size,
                  shadow.xOffset, shadow.yOffset, shadowRect.left - mainRect.left,
                  shadowRect.top - mainRect.top, shadowRect.right - shadowRect.left,
                  shadowRect.bottom - shadowRect.top);
    ::OutputDebugStringW(line);
    return 0;
}
