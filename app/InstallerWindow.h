#pragma once
// The installer window: created and run modally on the main thread once start-up is
// done. Everything the installer does for the user happens inside this call.

#include <windows.h>

// Visible overlapped window with caption, system menu, thick frame and both boxes; the
// window's own initialisation takes the caption and the maximise box away again.
inline constexpr DWORD kMainWindowStyle = 0x10CF0000;

void RunInstallerWindow(HINSTANCE instance);
