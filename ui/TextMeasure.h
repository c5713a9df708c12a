#pragma once
// The width a label's text takes in the label's own font and text style, for controls whose
// width follows their text (the product name, the language-fitted labels). UI thread only.

#include <string_view>

#include "duilib/LabelUI.h"
#include "duilib/SkinManagerUI.h"

// In description units, as a fixed width is given: enough for the text as the window's scale
// draws it. 0 when there is nothing to measure with (no window, no text).
int MeasureLabelText(DuiLib::CSkinManagerUI& manager, const DuiLib::CLabelUI& label, std::wstring_view text);
