#pragma once
// CSkinHostWindow: a plain top-level window whose procedure hands every message to its own
// CSkinManagerUI first. Developer tools and tests use it to show (or paint off-screen) a
// description without the installer's window frame.

#include <windows.h>

#include <string>
#include <string_view>

#include "duilib/SkinBuilder.h"
#include "duilib/SkinManagerUI.h"

namespace DuiLib {

class CSkinHostWindow {
public:
    CSkinHostWindow() = default;
    ~CSkinHostWindow();
    CSkinHostWindow(const CSkinHostWindow&) = delete;
    CSkinHostWindow& operator=(const CSkinHostWindow&) = delete;

    // A pop-up window of that client size; hidden unless style has WS_VISIBLE.
    bool Create(int width, int height, DWORD style = WS_POPUP, DWORD exStyle = 0);
    // A message-only window of that client size, for painting off-screen: it needs no display
    // (under Wine, none is there without an X server).
    bool CreateOffscreen(int width, int height);
    // Builds the description into the window (the window takes its "size"); false with the
    // builder's error text when no control tree results.
    bool Load(std::wstring_view skin, IDialogBuilderCallback* callback = nullptr,
              std::wstring* error = nullptr);

    HWND GetHWND() const { return window_; }
    CSkinManagerUI& Manager() { return manager_; }

private:
    bool CreateWithParent(int width, int height, DWORD style, DWORD exStyle, HWND parent);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    CSkinManagerUI manager_;
};

}  // namespace DuiLib
