#pragma once
// CWindowWnd: a plain top-level window bound to a C++ object. The class is registered on first
// use; the object reaches its window procedure through GWLP_USERDATA, set from the creation
// parameters before the first message that matters (WM_NCCREATE), and lets go of it at
// WM_NCDESTROY. Everything runs on the thread that created the window.

#include <windows.h>

#include <string>
#include <string_view>

namespace DuiLib {

class CWindowWnd {
public:
    CWindowWnd() = default;
    // Destroys a window that still exists; derived classes destroy it in their own destructor
    // already, while their handlers can still run.
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return window_; }
    operator HWND() const { return window_; }

    // Null when the class cannot be registered or the window cannot be made. x, y, width and
    // height default to the system's choice.
    HWND Create(HWND parent, std::wstring_view caption, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int width = CW_USEDEFAULT, int height = CW_USEDEFAULT,
                HMENU menu = nullptr);

    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window and pumps this thread's messages until the window is gone or a quit
    // message arrives (posted again for the outer loop). Returns the result given to Close,
    // or the wParam of the WM_CLOSE that ended it (0 from the system: Alt+F4, SC_CLOSE), or 0
    // when it was destroyed without one.
    //
    // The owner is disabled while the window is shown, and enabled again the moment the window
    // is hidden or destroyed, whatever the route (Close, a sent WM_CLOSE, Alt+F4 or SC_CLOSE,
    // DestroyWindow): the system then hands the activation back to the owner rather than to
    // another program's window. Afterwards the owner is made the foreground window (when this
    // window was it) and gets the focus. An owner that was disabled already (by an outer
    // modal window) is left disabled and alone.
    UINT ShowModal();
    // Asks the window to close; ShowModal then returns result.
    void Close(UINT result = IDOK);
    // Centres the window over its owner, or over the work area of its monitor when it has
    // none, and keeps it inside that work area.
    void CenterWindow();
    // Sets the client area's size.
    void ResizeClient(int width, int height);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual std::wstring GetWindowClassName() const = 0;
    virtual UINT GetClassStyle() const { return 0; }
    // The window procedure of this object; the default hands everything to DefWindowProc.
    virtual LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The last message of the window has been handled; the handle is no longer valid.
    virtual void OnFinalMessage(HWND window);

    LRESULT DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam);
    // Destroys the window now, with every handler of the calling level still in place.
    void DestroyWindowNow();

private:
    bool RegisterWindowClass();
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The modal loop's hold on the owner (ShowModal; UI thread only).
    struct ModalOwner {
        bool running = false;  // ShowModal's loop runs for this window
        HWND owner = nullptr;
        bool holding = false;        // the owner is held disabled for this window now
        bool disabledByUs = false;   // holding, and the owner was enabled before
        bool giveFocusBack = false;  // released an owner this loop had disabled
        bool wasForeground = false;  // this window was the foreground window when released
    };
    void HoldOwner();
    void ReleaseOwner();

    HWND window_ = nullptr;
    UINT closeResult_ = 0;
    ModalOwner modal_;
};

}  // namespace DuiLib
