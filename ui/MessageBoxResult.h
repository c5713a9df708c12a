#pragma once
// What a message or tip dialog returns, decided by the name of the button that ended it. Kept
// apart from the window so the rule holds on every platform.

#include <string_view>

// The results ShowMessageBox hands back.
enum MessageBoxResult : int {
    kMessageBoxOk = 0,      // "okBtn"
    kMessageBoxCancel = 1,  // "cancelBtn", and every end that is not a button (the initial value)
    kMessageBoxOther = 2,   // any other button, the close button among them
};

// The result a click on the button of this name gives.
MessageBoxResult MessageBoxResultForButton(std::wstring_view buttonName);
