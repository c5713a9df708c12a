#pragma once
// The notification record that controls and the window's own code send to the window's
// listeners, and the listener interface.

#include <windows.h>

#include <cstdint>
#include <string>

namespace DuiLib {

class CControlUI;

struct SkinNotify {
    std::wstring type;               // "click", "selectchanged", "tabselect", "timer", ...
    std::wstring virtualWindowName;  // always empty here
    CControlUI* sender = nullptr;
    uint32_t timestamp = 0;  // GetTickCount when sent
    POINT mousePosition{};   // last known cursor position, client coordinates
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void HandleNotify(SkinNotify& notify) = 0;
};

}  // namespace DuiLib
