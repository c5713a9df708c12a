#pragma once
// CLabelUI: a control with text (font, colours, alignment, padding); CTextUI is a label
// that the window frame does not treat as part of its drag band.

#include <windows.h>

#include "duilib/ControlUI.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
public:
    CLabelUI();
    std::wstring_view GetClass() const override { return L"Label"; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;

    UINT GetTextStyle() const { return textStyle_; }
    int GetFont() const { return font_; }
    void SetFont(int id);
    uint32_t GetTextColor() const { return textColor_; }
    void SetTextColor(uint32_t color);
    const UiRect& GetTextPadding() const { return textPadding_; }

protected:
    void PaintText(HDC dc) override;
    // The colour text is drawn in now (state colours of buttons and options).
    virtual uint32_t CurrentTextColor() const;

    UINT textStyle_ = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    int font_ = -1;
    uint32_t textColor_ = 0;
    uint32_t disabledTextColor_ = 0;
    UiRect textPadding_;
};

class CTextUI : public CLabelUI {
public:
    std::wstring_view GetClass() const override { return L"Text"; }
};

}  // namespace DuiLib
