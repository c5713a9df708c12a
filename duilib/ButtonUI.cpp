/*
 * Handles button input and state drawing. DoEvent turns mouse and key events into the hot, pushed
 * and captured flags and calls Activate, which sends "click". Painting reads those flags to choose
 * a background colour, a state image and a text colour, giving priority to disabled, then pushed,
 * hot, focused and normal. A missing state image falls back to that state's slice of a
 * five-picture strip, then to the normal image. Each change of state or attribute calls
 * Invalidate, so the next paint shows it.
 */
#include "duilib/ButtonUI.h"

#include "duilib/SkinManagerUI.h"
#include "duilib/SkinRender.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

CButtonUI::CButtonUI() {
    textStyle_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

void CButtonUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"normalimage")
        SetNormalImage(value);
    else if (name == L"hotimage")
        hotImage_.Set(value);
    else if (name == L"pushedimage")
        pushedImage_.Set(value);
    else if (name == L"focusedimage")
        focusedImage_.Set(value);
    else if (name == L"disabledimage")
        disabledImage_.Set(value);
    else if (name == L"foreimage")
        foreImage_.Set(value);
    else if (name == L"hotforeimage")
        hotForeImage_.Set(value);
    else if (name == L"fivestatusimage")
        fiveStatusImage_.Set(value);
    else if (name == L"hotbkcolor")
        hotBkColor_ = ParseSkinColor(value, true);
    else if (name == L"pushedbkcolor")
        pushedBkColor_ = ParseSkinColor(value, true);
    else if (name == L"disabledbkcolor")
        disabledBkColor_ = ParseSkinColor(value, true);
    else if (name == L"hottextcolor")
        hotTextColor_ = ParseSkinColor(value);
    else if (name == L"pushedtextcolor")
        pushedTextColor_ = ParseSkinColor(value);
    else if (name == L"focusedtextcolor")
        focusedTextColor_ = ParseSkinColor(value);
    else
        CLabelUI::ApplyAttribute(name, value);
    // Runs for every attribute, including those passed on to the label, so any skin change is
    // repainted.
    Invalidate();
}

void CButtonUI::SetNormalImage(std::wstring_view image) {
    normalImage_.Set(image);
    Invalidate();
}

void CButtonUI::SetHot(bool hot) {
    if (hot_ == hot)
        return;
    hot_ = hot;
    Invalidate();
}

void CButtonUI::SetEnabled(bool enabled) {
    // Disabling clears hot and pushed, so a button enabled again is not drawn hot or pushed from
    // before.
    if (!enabled) {
        hot_ = false;
        pushed_ = false;
    }
    CLabelUI::SetEnabled(enabled);
}

bool CButtonUI::Activate() {
    // A button on a page that is not shown, or in a disabled container, is out of reach.
    if (!TakesInput())
        return false;
    Notify(L"click");
    return true;
}

void CButtonUI::DoEvent(ControlEvent& event) {
    switch (event.type) {
        case ControlEventType::ButtonDown:
        case ControlEventType::DoubleClick:
            // A press, or a double click, starts capture only inside the button's rectangle; the
            // button then draws pushed.
            if (IsEnabled() && pos_.Contains(event.mouse.x, event.mouse.y)) {
                captured_ = true;
                pushed_ = true;
                Invalidate();
            }
            return;
        case ControlEventType::MouseMove:
            // While captured, pushed follows the pointer: dragging off the button unpushes it and
            // dragging back pushes it again.
            if (captured_) {
                const bool over = pos_.Contains(event.mouse.x, event.mouse.y);
                if (over != pushed_) {
                    pushed_ = over;
                    Invalidate();
                }
            }
            return;
        case ControlEventType::ButtonUp:
            if (captured_) {
                captured_ = false;
                pushed_ = false;
                Invalidate();
                // A release inside the button clicks; a release outside cancels the press. The
                // pushed look is already cleared before Activate runs.
                if (pos_.Contains(event.mouse.x, event.mouse.y))
                    Activate();
            }
            return;
        case ControlEventType::KeyDown:
            // Space or Enter activate at once on key down, with no pushed look.
            if (event.wParam == VK_SPACE || event.wParam == VK_RETURN)
                Activate();
            return;
        case ControlEventType::MouseEnter:
            if (IsEnabled()) {
                SetHot(true);
                Notify(L"mouseenter", event.wParam, event.lParam);
            }
            return;
        case ControlEventType::MouseLeave:
            // Only a button that became hot sends mouseleave, so a disabled one that never became
            // hot stays silent.
            if (hot_) {
                SetHot(false);
                Notify(L"mouseleave", event.wParam, event.lParam);
            }
            return;
        case ControlEventType::SetCursor:
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            event.handled = true;
            return;
        default:
            CLabelUI::DoEvent(event);
    }
}

bool CButtonUI::DrawFiveStatus(HDC dc, FiveStatus status) {
    // failed remembers an image that could not be loaded, so later paints do not look it up again.
    if (fiveStatusImage_.IsEmpty() || fiveStatusImage_.failed || !manager_)
        return false;
    const SkinImage* image = manager_->GetImage(fiveStatusImage_.Attribute());
    if (!image) {
        fiveStatusImage_.failed = true;
        return false;
    }
    // The five pictures side by side, measured in the image's 96-DPI pixels like any source.
    const DpiScale imageScale(image->dpi);
    ImageAttribute part = fiveStatusImage_.Attribute();
    // With an unscaled strip width of 500, each slice is 100 wide; kHot (2) takes source x from
    // 200 to 300 over the full height.
    const int width = imageScale.Unscale(image->width) / 5;
    part.source = UiRect{width * status, 0, width * (status + 1), imageScale.Unscale(image->height)};
    return CSkinRender::DrawImage(dc, *image, pos_, pos_, part, GetDpiScale());
}

bool CButtonUI::DrawStateImage(HDC dc, SkinImageSlot& image, FiveStatus status) {
    if (DrawImage(dc, image))
        return true;
    if (DrawFiveStatus(dc, status))
        return true;
    // For kNormal the normal image was the one just tried, so it is not tried again.
    return status != kNormal && DrawImage(dc, normalImage_);
}

void CButtonUI::PaintStateImage(HDC dc, bool pushed) {
    // Focused and normal states draw no background colour, only an image.
    if (!IsEnabled()) {
        CSkinRender::DrawColor(dc, pos_, disabledBkColor_);
        DrawStateImage(dc, disabledImage_, kDisabled);
    } else if (pushed) {
        CSkinRender::DrawColor(dc, pos_, pushedBkColor_);
        DrawStateImage(dc, pushedImage_, kPushed);
    } else if (hot_) {
        CSkinRender::DrawColor(dc, pos_, hotBkColor_);
        DrawStateImage(dc, hotImage_, kHot);
    } else if (focused_) {
        DrawStateImage(dc, focusedImage_, kFocused);
    } else {
        DrawStateImage(dc, normalImage_, kNormal);
    }
}

void CButtonUI::PaintForeImage(HDC dc) {
    // The hot fore image replaces the plain one only when it actually draws; otherwise the plain
    // fore image is used.
    if (hot_ && !hotForeImage_.IsEmpty() && DrawImage(dc, hotForeImage_))
        return;
    DrawImage(dc, foreImage_);
}

void CButtonUI::PaintStatusImage(HDC dc) {
    PaintStateImage(dc, pushed_);
    PaintForeImage(dc);
}

uint32_t CButtonUI::CurrentTextColor() const {
    if (IsEnabled()) {
        // A colour of 0 counts as unset and falls through; a disabled button always uses the
        // label's colour.
        if (pushed_ && pushedTextColor_ != 0)
            return pushedTextColor_;
        if (hot_ && hotTextColor_ != 0)
            return hotTextColor_;
        if (focused_ && focusedTextColor_ != 0)
            return focusedTextColor_;
    }
    return CLabelUI::CurrentTextColor();
}

}  // namespace DuiLib
