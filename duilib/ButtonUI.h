#pragma once
// CButtonUI: a label that reacts to the mouse and to Space/Enter, with an image and
// colours per state (disabled, pushed, hot, focused, normal) and a "click" notification.

#include "duilib/LabelUI.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    std::wstring_view GetClass() const override { return L"Button"; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;
    bool IsFocusable() const override { return true; }
    void DoEvent(ControlEvent& event) override;
    void SetEnabled(bool enabled) override;

    // Sends "click" when the button takes input (TakesInput: it and every ancestor visible
    // and enabled); options then change their selection. False when it does not.
    virtual bool Activate();

    bool IsHot() const { return hot_; }
    bool IsPushed() const { return pushed_; }
    void SetHot(bool hot);
    void SetNormalImage(std::wstring_view image);

protected:
    void PaintStatusImage(HDC dc) override;
    uint32_t CurrentTextColor() const override;
    // The state picture (state colour, then the state's image or the normal one).
    void PaintStateImage(HDC dc, bool pushed);
    void PaintForeImage(HDC dc);

    bool hot_ = false;
    bool pushed_ = false;
    bool captured_ = false;

    SkinImageSlot normalImage_;
    SkinImageSlot hotImage_;
    SkinImageSlot pushedImage_;
    SkinImageSlot focusedImage_;
    SkinImageSlot disabledImage_;
    SkinImageSlot foreImage_;
    SkinImageSlot hotForeImage_;
    SkinImageSlot fiveStatusImage_;
    uint32_t hotBkColor_ = 0;
    uint32_t pushedBkColor_ = 0;
    uint32_t disabledBkColor_ = 0;
    uint32_t hotTextColor_ = 0;
    uint32_t pushedTextColor_ = 0;
    uint32_t focusedTextColor_ = 0;

private:
    enum FiveStatus { kNormal = 0, kPushed = 1, kHot = 2, kFocused = 3, kDisabled = 4 };
    bool DrawFiveStatus(HDC dc, FiveStatus status);
    bool DrawStateImage(HDC dc, SkinImageSlot& image, FiveStatus status);
};

}  // namespace DuiLib
