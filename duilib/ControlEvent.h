#pragma once
// The input and timer events that the window manager hands to a control's DoEvent.

#include <windows.h>

namespace DuiLib {

class CControlUI;

enum class ControlEventType {
    MouseMove,
    MouseEnter,
    MouseLeave,
    ButtonDown,
    DoubleClick,
    ButtonUp,
    KeyDown,
    SetFocus,
    KillFocus,
    SetCursor,
    Timer,
    Command,  // notification code of a native child window in wParam
};

struct ControlEvent {
    ControlEventType type = ControlEventType::MouseMove;
    CControlUI* sender = nullptr;
    POINT mouse{};      // client coordinates
    WPARAM wParam = 0;  // virtual key for KeyDown, timer key for Timer
    LPARAM lParam = 0;
    bool handled = false;  // SetCursor: the control chose the cursor
};

}  // namespace DuiLib
