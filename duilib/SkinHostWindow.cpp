/*
 * Creates a window of one process-wide class, then subclasses it so that its procedure finds the
 * owning CSkinHostWindow through GWLP_USERDATA. The procedure offers every message to the embedded
 * manager before default handling. Load builds a control tree and hands it to that manager, which
 * owns it from then on.
 */
#include "duilib/SkinHostWindow.h"

namespace DuiLib {

namespace {

constexpr wchar_t kClassName[] = L"DuiLibSkinHost";

bool RegisterHostClass() {
    // The static lambda runs once per process, and its result, success or failure, is reused by
    // every later call. Registration that finds the class already there counts as success.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_DBLCLKS;
        // Messages sent during CreateWindowExW, before the subclassing, reach only this default
        // procedure and never the manager.
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

CSkinHostWindow::~CSkinHostWindow() {
    // Userdata is cleared first, so messages sent while the window is destroyed go straight to the
    // default procedure instead of reaching this half-destroyed object.
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

bool CSkinHostWindow::Create(int width, int height, DWORD style, DWORD exStyle) {
    return CreateWithParent(width, height, style, exStyle, nullptr);
}

bool CSkinHostWindow::CreateOffscreen(int width, int height) {
    // HWND_MESSAGE as the parent makes a message-only window, which is never shown.
    return CreateWithParent(width, height, WS_POPUP, 0, HWND_MESSAGE);
}

bool CSkinHostWindow::CreateWithParent(int width, int height, DWORD style, DWORD exStyle, HWND parent) {
    // A second Create on the same object returns false and keeps the first window.
    if (window_ || !RegisterHostClass())
        return false;
    window_ = ::CreateWindowExW(exStyle, kClassName, L"", style, 0, 0, width, height, parent, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (!window_)
        return false;
    // The window exists before its messages reach the manager: a class procedure set at
    // registration cannot know this object, so the window is subclassed here.
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSkinHostWindow::WindowProc));
    // Userdata is set before the procedure is swapped, so the first message through WindowProc
    // already finds this object; Init then sees the final window.
    manager_.Init(window_);
    return true;
}

bool CSkinHostWindow::Load(std::wstring_view skin, IDialogBuilderCallback* callback, std::wstring* error) {
    CSkinBuilder builder;
    std::unique_ptr<CControlUI> root = builder.Create(skin, callback, &manager_);
    if (!root) {
        if (error)
            *error = builder.GetLastErrorMessage();
        return false;
    }
    // The manager owns the tree from here on, and a later Load replaces it.
    manager_.AttachDialog(std::move(root));
    return true;
}

LRESULT CALLBACK CSkinHostWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CSkinHostWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        LRESULT result = 0;
        // When the manager reports a message handled, its result is returned and the default
        // procedure is skipped.
        if (self->manager_.MessageHandler(message, wParam, lParam, result))
            return result;
        if (message == WM_NCDESTROY) {
            // Clearing window_ keeps the destructor from destroying a window that is already gone.
            self->window_ = nullptr;
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace DuiLib
