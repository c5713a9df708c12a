#pragma once
// COptionUI: a button with a selected state, optionally exclusive within a named group;
// CCheckBoxUI is an option with the class name "CheckBox".

#include <string>

#include "duilib/ButtonUI.h"

namespace DuiLib {

class COptionUI : public CButtonUI {
public:
    std::wstring_view GetClass() const override { return L"Option"; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;
    bool Activate() override;

    bool IsSelected() const { return selected_; }
    // Selecting one option of a group clears the others (without notifying them). With
    // notify, a change sends "selectchanged".
    void Selected(bool selected, bool notify = true);
    const std::wstring& GetGroup() const { return group_; }

protected:
    void PaintStatusImage(HDC dc) override;
    uint32_t CurrentTextColor() const override;

    bool selected_ = false;
    std::wstring group_;
    SkinImageSlot selectedImage_;
    SkinImageSlot selectedHotImage_;
    uint32_t selectedBkColor_ = 0;
    uint32_t selectedTextColor_ = 0;
};

class CCheckBoxUI : public COptionUI {
public:
    std::wstring_view GetClass() const override { return L"CheckBox"; }
};

}  // namespace DuiLib
