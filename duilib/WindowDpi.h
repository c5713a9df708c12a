#pragma once
// The DPI a window is drawn at. Windows 10 (1607) and later know it per window and per
// monitor; older systems have one DPI for the whole session.

#include <windows.h>

namespace DuiLib {

// The window's DPI where the system can tell it, else the session's; a null window gets
// the session's. Never 0.
int QueryWindowDpi(HWND window);

}  // namespace DuiLib
