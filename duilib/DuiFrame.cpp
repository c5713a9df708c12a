/*
 * Implements the installer window frame. The destructor tears the window down before members go
 * away. The message handler swallows Escape. OnInitWindow removes the maximize box and builds the
 * drop shadow from the window's custom attributes. The shadow's geometry in units is converted to
 * pixels by the manager's scale, both at creation and again on each DPI change, but only once the
 * shadow window exists.
 */
#include "duilib/DuiFrame.h"

#include <algorithm>
#include <utility>

#include "duilib/ShadowPixels.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

CDuiFrame::CDuiFrame(SkinDescription description) : description_(std::move(description)) {}

CDuiFrame::~CDuiFrame() {
    // While the shadow and every handler of the frame still exist.
    DestroyWindowNow();
}

// Only Escape is marked handled. Every other message leaves handled untouched and returns 0, so
// normal processing continues.
LRESULT CDuiFrame::MessageHandler(UINT message, WPARAM wParam, LPARAM /*lParam*/, bool& handled) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
        handled = true;  // the installer's windows end only through their own buttons
    return 0;
}

void CDuiFrame::OnInitWindow() {
    ::SetWindowLongPtrW(GetHWND(), GWL_STYLE, GetStyle() & ~static_cast<LONG_PTR>(WS_MAXIMIZEBOX));
    ApplyShadowAttributes();
}

void CDuiFrame::ApplyShadowAttributes() {
    const std::wstring* show = manager_.GetWindowCustomAttribute(L"showshadow");
    // A missing or false "showshadow" (compared without case) leaves the frame with no shadow
    // window at all.
    if (!show || !ParseSkinBoolNoCase(*show))
        return;
    // The shadow window is created before any setter, so the geometry and colour calls apply to
    // it.
    shadow_.Create(GetHWND());
    ApplyShadowGeometry();
    if (const std::wstring* sharpness = manager_.GetWindowCustomAttribute(L"shadowsharpness"))
        shadow_.SetSharpness(ParseSkinInt(*sharpness));
    if (const std::wstring* darkness = manager_.GetWindowCustomAttribute(L"shadowdarkness"))
        shadow_.SetDarkness(ParseSkinInt(*darkness));
    if (const std::wstring* color = manager_.GetWindowCustomAttribute(L"shadowcolor"))
        shadow_.SetColor(ParseSkinColor(*color));
}

void CDuiFrame::OnDpiChanged() {
    // No shadow window means the skin never asked for one, so there is nothing to rescale.
    if (shadow_.GetHWND())
        ApplyShadowGeometry();
}

// What is measured in units: the size and the offset.
void CDuiFrame::ApplyShadowGeometry() {
    const DpiScale& scale = manager_.GetDpiScale();
    // A skin value that was valid at 100 % stays valid when scaled: it is held at the limit.
    const auto pixels = [&scale](int units) {
        return std::clamp(scale.Length(units), -kShadowMaxSize, kShadowMaxSize);
    };
    if (const std::wstring* image = manager_.GetWindowCustomAttribute(L"shadowimage")) {
        const std::wstring* cornerText = manager_.GetWindowCustomAttribute(L"shadowcorner");
        const std::wstring* holeText = manager_.GetWindowCustomAttribute(L"shadowholeoffset");
        const UiRect corners = cornerText ? ParseSkinRect(*cornerText) : UiRect{};
        // Without "shadowholeoffset" the hole uses the corner rectangle. Both go on in units
        // together with the scale.
        const UiRect hole = holeText ? ParseSkinRect(*holeText) : corners;
        shadow_.SetImage(*image, corners, hole, scale);
    }
    if (const std::wstring* size = manager_.GetWindowCustomAttribute(L"shadowsize")) {
        const int units = ParseSkinInt(*size);
        // Invalid sizes are passed on unscaled, so SetSize sees the value exactly as the skin
        // wrote it.
        shadow_.SetSize(IsValidShadowSize(units) ? pixels(units) : units);
    }
    if (const std::wstring* position = manager_.GetWindowCustomAttribute(L"shadowposition")) {
        const UiSize offset = ParseSkinSize(*position);
        // If either offset is invalid, both go on unscaled together.
        const bool valid = IsValidShadowOffset(offset.cx) && IsValidShadowOffset(offset.cy);
        shadow_.SetPosition(valid ? pixels(offset.cx) : offset.cx, valid ? pixels(offset.cy) : offset.cy);
    }
}

}  // namespace DuiLib
