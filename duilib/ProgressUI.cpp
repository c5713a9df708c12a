/*
 * CProgressUI keeps a range, a value and a fore image, updates them from attributes or setters,
 * and invalidates after each setter. Painting computes the filled part with ProgressFillRect and
 * stretches the fore image into it. Its text comes from the label.
 */
#include "duilib/ProgressUI.h"

#include <algorithm>

#include "duilib/PaintMath.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/SkinRender.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

CProgressUI::CProgressUI() {
    // Default height of 12, and single-line centred text without vertical centring.
    fixedHeight_ = 12;
    textStyle_ = DT_CENTER | DT_SINGLELINE;
}

void CProgressUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"foreimage")
        SetForeImage(value);
    else if (name == L"hor")
        horizontal_ = ParseSkinBool(value);
    else if (name == L"min")
        SetMinValue(ParseSkinInt(value));
    else if (name == L"max")
        SetMaxValue(ParseSkinInt(value));
    else if (name == L"value")
        SetValue(ParseSkinInt(value));
    else
        CLabelUI::ApplyAttribute(name, value);
}

void CProgressUI::SetMinValue(int value) {
    min_ = value;
    Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
    max_ = value;
    Invalidate();
}

void CProgressUI::SetValue(int value) {
    // The value is clamped only when set. Attributes apply in order, so value 150 before max 200
    // is stored as 100. Later range changes do not re-clamp, but painting clamps again.
    value_ = max_ > min_ ? std::clamp(value, min_, max_) : min_;
    Invalidate();
}

void CProgressUI::SetForeImage(std::wstring_view image) {
    foreImage_.Set(image);
    Invalidate();
}

void CProgressUI::PaintStatusImage(HDC dc) {
    // The failed flag keeps later paints from looking up an image that was not found.
    if (foreImage_.IsEmpty() || foreImage_.failed || !manager_)
        return;
    const UiRect fill = ProgressFillRect(pos_, horizontal_, min_, max_, value_);
    // An empty fill, such as a value at the minimum, draws nothing.
    if (fill.IsEmpty())
        return;
    const SkinImage* image = manager_->GetImage(foreImage_.Attribute());
    if (!image) {
        foreImage_.failed = true;
        return;
    }
    // The image is stretched into the filled part, whatever its own dest says; its corners
    // keep their size at the window's scale.
    ImageAttribute attr = foreImage_.Attribute();
    // The image's own dest is cleared so that it fills exactly the filled part.
    attr.dest = UiRect{};
    CSkinRender::DrawImage(dc, *image, fill, fill, attr, GetDpiScale());
}

}  // namespace DuiLib
