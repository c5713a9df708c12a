/*
 * Turns the name of the button that ended a dialog into its result; the names must match exactly,
 * case included.
 */
#include "ui/MessageBoxResult.h"

MessageBoxResult MessageBoxResultForButton(std::wstring_view buttonName) {
    if (buttonName == L"okBtn")
        return kMessageBoxOk;
    if (buttonName == L"cancelBtn")
        return kMessageBoxCancel;
    return kMessageBoxOther;
}
