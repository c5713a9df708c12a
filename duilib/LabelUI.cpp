/*
 * CLabelUI keeps the text style flags, font id, colours and padding that decide how its text is
 * drawn, set either by the setters or from skin attributes through ApplyAttribute. ApplyAttribute
 * handles the text names itself and passes every other name to CControlUI. PaintText takes its
 * colour from CurrentTextColor, which derived controls override for their own states, and draws
 * the text inside the control's DPI-scaled padding. A colour of 0 means "not set" throughout, so
 * the manager's defaults apply.
 */
#include "duilib/LabelUI.h"

#include "duilib/SkinManagerUI.h"
#include "duilib/SkinRender.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

namespace {

// Any substring counts, not a whole word: an align value of "vcenter" also contains "center".
bool Contains(std::wstring_view text, std::wstring_view word) {
    return text.find(word) != std::wstring_view::npos;
}

}  // namespace

CLabelUI::CLabelUI() = default;

void CLabelUI::SetFont(int id) {
    font_ = id;
    Invalidate();
}

void CLabelUI::SetTextColor(uint32_t color) {
    textColor_ = color;
    Invalidate();
}

void CLabelUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"align") {
        // Words are looked for in this order, so a later one wins ("left right" is right).
        if (Contains(value, L"left"))
            textStyle_ = (textStyle_ & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
        if (Contains(value, L"center"))
            textStyle_ = (textStyle_ & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
        if (Contains(value, L"right"))
            textStyle_ = (textStyle_ & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
    } else if (name == L"valign") {
        if (Contains(value, L"top"))
            textStyle_ = (textStyle_ & ~(DT_BOTTOM | DT_VCENTER)) | DT_TOP;
        if (Contains(value, L"vcenter"))
            textStyle_ = (textStyle_ & ~(DT_TOP | DT_BOTTOM)) | DT_VCENTER;
        if (Contains(value, L"bottom"))
            textStyle_ = (textStyle_ & ~(DT_TOP | DT_VCENTER)) | DT_BOTTOM;
    } else if (name == L"font") {
        SetFont(ParseSkinInt(value));
    } else if (name == L"textcolor") {
        SetTextColor(ParseSkinColor(value));
    } else if (name == L"disabledtextcolor") {
        disabledTextColor_ = ParseSkinColor(value);
    } else if (name == L"textpadding") {
        textPadding_ = ParseSkinRect(value);
    } else if (name == L"multiline") {
        // DT_WORDBREAK and DT_SINGLELINE are kept exclusive: setting one always clears the other.
        if (ParseSkinBool(value))
            textStyle_ = (textStyle_ & ~DT_SINGLELINE) | DT_WORDBREAK;
        else
            textStyle_ = (textStyle_ & ~DT_WORDBREAK) | DT_SINGLELINE;
    } else if (name == L"endellipsis") {
        if (ParseSkinBool(value))
            textStyle_ |= DT_END_ELLIPSIS;
        else
            textStyle_ &= ~DT_END_ELLIPSIS;
    } else {
        // Names not handled above, including any the label does not know, go to the base control.
        CControlUI::ApplyAttribute(name, value);
    }
}

uint32_t CLabelUI::CurrentTextColor() const {
    // Disabled text uses the disabled colour. With it unset (0), the manager's default is used, or
    // the built-in constant when there is no manager. So textColor_ 0 without a manager gives
    // kDefaultFontColor.
    if (!IsEnabled())
        return disabledTextColor_ != 0 ? disabledTextColor_
                                       : (manager_ ? manager_->GetDefaultDisabledColor()
                                                   : CSkinManagerUI::kDefaultDisabledFontColor);
    return textColor_ != 0 ? textColor_
                           : (manager_ ? manager_->GetDefaultFontColor() : CSkinManagerUI::kDefaultFontColor);
}

void CLabelUI::PaintText(HDC dc) {
    // Nothing is drawn without text, or without a manager to resolve font_ into a font.
    if (text_.empty() || !manager_)
        return;
    // Padding is scaled at the window's DPI before it insets pos_, so it keeps its size relative
    // to the skin.
    CSkinRender::DrawText(dc, GetDpiScale().Inset(pos_, textPadding_), text_, CurrentTextColor(),
                          manager_->GetFont(font_), textStyle_);
}

}  // namespace DuiLib
