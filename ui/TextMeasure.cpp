/*
 * Measures text with DrawTextW's DT_CALCRECT on a window DC holding the label's font, then turns
 * the pixel width into description units through the manager's DPI scale.
 */
#include "ui/TextMeasure.h"

#include "duilib/GdiObjects.h"

int MeasureLabelText(DuiLib::CSkinManagerUI& manager, const DuiLib::CLabelUI& label, std::wstring_view text) {
    HWND window = manager.GetPaintWindow();
    if (!window || text.empty())
        return 0;
    HDC dc = ::GetDC(window);
    if (!dc)
        return 0;
    // The 9999-pixel box is the width DT_WORDBREAK wraps at, so ordinary text keeps its own lines.
    RECT measured{0, 0, 9999, 9999};
    {
        DuiLib::SelectedObject font(dc, manager.GetFont(label.GetFont()));
        // Only the line layout matters: alignment would move, not widen, the text.
        const UINT style =
            (label.GetTextStyle() & (DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX)) | DT_CALCRECT;
        ::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &measured, style);
    }
    ::ReleaseDC(window, dc);
    return manager.GetDpiScale().UnitsCovering(measured.right - measured.left);
}
