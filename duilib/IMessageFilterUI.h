#pragma once
// A filter that sees a window's keyboard and mouse messages before any control does (the
// window frame uses it to swallow Escape).

#include <windows.h>

namespace DuiLib {

class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    // Sets handled to stop the message; the result is then the message's answer.
    virtual LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

}  // namespace DuiLib
