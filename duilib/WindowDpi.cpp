#include "duilib/WindowDpi.h"

#include <memory>
#include <type_traits>

#include "duilib/DpiScale.h"

namespace DuiLib {
namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// Looked up at run time: a load-time import of it would keep the program from starting on
// Windows 7 and 8. Only asked for once a window exists, so user32 (delay-loaded) is there.
GetDpiForWindowFunction FindGetDpiForWindow() {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (!user32)
        return nullptr;
    return reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")));
}

struct ScreenDcReleaser {
    void operator()(HDC dc) const { ::ReleaseDC(nullptr, dc); }
};

int SessionDpi() {
    const std::unique_ptr<std::remove_pointer_t<HDC>, ScreenDcReleaser> screen(::GetDC(nullptr));
    if (!screen)
        return DpiScale::kBaseDpi;
    const int dpi = ::GetDeviceCaps(screen.get(), LOGPIXELSX);
    return dpi > 0 ? dpi : DpiScale::kBaseDpi;
}

}  // namespace

int QueryWindowDpi(HWND window) {
    if (!window)
        return SessionDpi();
    static const GetDpiForWindowFunction getDpiForWindow = FindGetDpiForWindow();
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : SessionDpi();
}

}  // namespace DuiLib
