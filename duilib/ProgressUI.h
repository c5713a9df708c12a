#pragma once
// CProgressUI: a bar whose fore image fills the part of the control that shows the value.

#include "duilib/LabelUI.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    std::wstring_view GetClass() const override { return L"Progress"; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;

    bool IsHorizontal() const { return horizontal_; }
    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    int GetValue() const { return value_; }
    void SetMinValue(int value);
    void SetMaxValue(int value);
    // Clamped into min..max.
    void SetValue(int value);
    void SetForeImage(std::wstring_view image);

protected:
    void PaintStatusImage(HDC dc) override;

private:
    bool horizontal_ = true;
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    SkinImageSlot foreImage_;
};

}  // namespace DuiLib
