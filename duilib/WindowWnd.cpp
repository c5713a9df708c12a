/*
 * Binds a C++ object to a Win32 window. Create passes `this` as the creation parameter, and the
 * static WindowProcedure finds the object through GWLP_USERDATA and forwards each message to the
 * virtual OnWindowMessage. ShowModal runs a nested message loop. The owner is disabled and enabled
 * again through the shared modal_ state by HoldOwner and ReleaseOwner, which are called both from
 * the loop and from the procedure on WM_WINDOWPOSCHANGING and WM_DESTROY. closeResult_ is written
 * by the procedure on every WM_CLOSE and read back by ShowModal.
 */
#include "duilib/WindowWnd.h"

#include <algorithm>

#include "duilib/SkinManagerUI.h"

namespace DuiLib {

// window_ is cleared before DestroyWindow, so nothing on this object sees a handle that is being
// torn down.
CWindowWnd::~CWindowWnd() {
    if (window_) {
        // The derived parts are gone: only the default procedure may see the last messages.
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        HWND window = window_;
        window_ = nullptr;
        ::DestroyWindow(window);
    }
}

// A class already registered under this name is reused as it stands, including its class style, so
// a second object with the same class name keeps the first registration.
bool CWindowWnd::RegisterWindowClass() {
    const std::wstring className = GetWindowClassName();
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (::GetClassInfoExW(module, className.c_str(), &existing))
        return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = GetClassStyle();
    windowClass.lpfnWndProc = &CWindowWnd::WindowProcedure;
    windowClass.hInstance = module;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className.c_str();
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Refuses a second window on the same object. The handle returned is window_, which
// WindowProcedure has already stored at WM_NCCREATE.
HWND CWindowWnd::Create(HWND parent, std::wstring_view caption, DWORD style, DWORD exStyle, int x, int y,
                        int width, int height, HMENU menu) {
    if (window_ || !RegisterWindowClass())
        return nullptr;
    const std::wstring className = GetWindowClassName();
    const std::wstring text(caption);
    // WM_NCCREATE stores this object for the procedure; window_ is set there as well, so the
    // handlers of WM_CREATE can already use it.
    HWND window = ::CreateWindowExW(exStyle, className.c_str(), text.c_str(), style, x, y, width, height,
                                    parent, menu, ::GetModuleHandleW(nullptr), this);
    // A creation that fails after WM_NCCREATE may have set window_; clearing it lets a later
    // Create run again.
    if (!window)
        window_ = nullptr;
    return window_;
}

// A show without focus uses SW_SHOWNOACTIVATE, so the current foreground window keeps the
// activation.
void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (window_)
        ::ShowWindow(window_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

// closeResult_ is reset so that a window destroyed without any WM_CLOSE returns 0. running is set
// only after the first show, so that show does not hold the owner through the procedure; HoldOwner
// is called explicitly instead.
UINT CWindowWnd::ShowModal() {
    if (!window_)
        return 0;
    HWND window = window_;
    closeResult_ = 0;
    modal_ = ModalOwner{};
    modal_.owner = ::GetWindow(window, GW_OWNER);
    ::ShowWindow(window, SW_SHOWNORMAL);
    modal_.running = true;
    HoldOwner();
    MSG message{};
    while (::IsWindow(window)) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // 0 means WM_QUIT, whose wParam is the exit code; -1 means GetMessage failed, and that
        // ends the loop without reposting anything.
        if (got == 0 || got == -1) {
            // A quit message belongs to the outer loop.
            if (got == 0)
                ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // The skin manager gets the first look at every message of the thread; a true answer skips
        // the standard translate and dispatch.
        if (CSkinManagerUI::TranslateMessage(&message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // Hiding or destroying the window released the owner already; a quit message may have
    // ended the loop with the window still up.
    ReleaseOwner();
    modal_.running = false;
    HWND owner = modal_.owner;
    // giveFocusBack is set only when ReleaseOwner re-enabled an owner this loop had disabled, so
    // an owner that was already disabled gets neither foreground nor focus.
    if (modal_.giveFocusBack && ::IsWindow(owner)) {
        if (modal_.wasForeground && ::IsWindowVisible(owner))
            ::SetForegroundWindow(owner);
        ::SetFocus(owner);
    }
    return closeResult_;
}

// Holds at most once at a time, only while the loop runs and only for a live owner.
void CWindowWnd::HoldOwner() {
    if (!modal_.running || modal_.holding || !modal_.owner || !::IsWindow(modal_.owner))
        return;
    modal_.holding = true;
    // EnableWindow answers whether the window was disabled before.
    modal_.disabledByUs = ::EnableWindow(modal_.owner, FALSE) == FALSE;
    // A new hold cancels an earlier release, for example after a hide followed by a show.
    modal_.giveFocusBack = false;
}

// holding is cleared even when the owner was already disabled, and then nothing is re-enabled.
void CWindowWnd::ReleaseOwner() {
    if (!modal_.holding)
        return;
    modal_.holding = false;
    if (!modal_.disabledByUs)
        return;
    modal_.disabledByUs = false;
    modal_.giveFocusBack = true;
    // Sampled before the owner is enabled, while this window can still be the foreground one.
    modal_.wasForeground = window_ && ::GetForegroundWindow() == window_;
    if (::IsWindow(modal_.owner))
        ::EnableWindow(modal_.owner, TRUE);
}

// Posted, so the result reaches closeResult_ only when the procedure handles the WM_CLOSE.
void CWindowWnd::Close(UINT result) {
    if (window_)
        ::PostMessageW(window_, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

// Example: work area x 0..1920, visible owner x 1700..1900, window 400 wide: centre 1800-200=1600,
// clamped to min(1600, 1920-400)=1520. A window wider than the work area ends up at work.left,
// because max is applied last.
void CWindowWnd::CenterWindow() {
    if (!window_ || (::GetWindowLongPtrW(window_, GWL_STYLE) & WS_CHILD))
        return;
    RECT rect{};
    ::GetWindowRect(window_, &rect);
    HWND owner = ::GetWindow(window_, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT around = work;
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &around);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int x = (around.left + around.right) / 2 - width / 2;
    int y = (around.top + around.bottom) / 2 - height / 2;
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    ::SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// AdjustWindowRectEx grows the client size by the frame of the current style, ex-style and menu;
// only the size changes, not the position.
void CWindowWnd::ResizeClient(int width, int height) {
    if (!window_)
        return;
    RECT rect{0, 0, width, height};
    ::AdjustWindowRectEx(&rect, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)),
                         ::GetMenu(window_) != nullptr,
                         static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    ::SetWindowPos(window_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return window_ ? ::SendMessageW(window_, message, wParam, lParam) : 0;
}

bool CWindowWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return window_ && ::PostMessageW(window_, message, wParam, lParam);
}

LRESULT CWindowWnd::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProcedure(message, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND /*window*/) {}

LRESULT CWindowWnd::DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void CWindowWnd::DestroyWindowNow() {
    if (window_)
        ::DestroyWindow(window_);
}

// Messages that arrive before WM_NCCREATE find no user data and go to DefWindowProc.
LRESULT CALLBACK CWindowWnd::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        self = static_cast<CWindowWnd*>(create->lpCreateParams);
        if (self) {
            self->window_ = window;
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // Recorded before the handler runs, so a WM_CLOSE from the system (Alt+F4, SC_CLOSE) stores
    // its wParam of 0.
    if (message == WM_CLOSE)
        self->closeResult_ = static_cast<UINT>(wParam);
    if (self->modal_.running) {
        // Every way out of a modal window hides it first (DestroyWindow does, before the
        // system picks the window to activate next) or destroys it hidden: the owner must be
        // enabled by then, or the activation goes to another program's window.
        if (message == WM_WINDOWPOSCHANGING) {
            const UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
            if (flags & SWP_HIDEWINDOW)
                self->ReleaseOwner();
            else if (flags & SWP_SHOWWINDOW)
                self->HoldOwner();
        } else if (message == WM_DESTROY) {
            self->ReleaseOwner();
        }
    }
    const LRESULT result = self->OnWindowMessage(message, wParam, lParam);
    // The binding is cleared before OnFinalMessage, and the object is not touched after that call
    // returns.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        self->OnFinalMessage(window);
    }
    return result;
}

}  // namespace DuiLib
