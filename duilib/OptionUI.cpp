/*
 * COptionUI adds a selected state to a button. Activation toggles it, or selects it when the
 * option has a group. Selecting a grouped option walks the whole control tree from the manager's
 * root and clears every other selected option with the same group name. Painting and text colour
 * switch to the selected variants only when they are set.
 */
#include "duilib/OptionUI.h"

#include "duilib/SkinManagerUI.h"
#include "duilib/SkinRender.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

void COptionUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"selected") {
        // Loading a description must not look like the user's choice: no notification.
        Selected(ParseSkinBool(value), false);
    } else if (name == L"group") {
        // An empty group makes the option a plain toggle (see Activate).
        group_.assign(value);
    } else if (name == L"selectedimage") {
        selectedImage_.Set(value);
    } else if (name == L"selectedhotimage") {
        selectedHotImage_.Set(value);
    } else if (name == L"selectedbkcolor") {
        selectedBkColor_ = ParseSkinColor(value, true);
    } else if (name == L"selectedtextcolor") {
        selectedTextColor_ = ParseSkinColor(value);
    } else {
        CButtonUI::ApplyAttribute(name, value);
        // Returns so that only this class's own attributes cause the Invalidate below.
        return;
    }
    Invalidate();
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate())
        return false;
    // A grouped option can only be selected by clicking. Clicking it when it is already selected
    // changes nothing, because Selected returns early.
    Selected(group_.empty() ? !selected_ : true);
    return true;
}

void COptionUI::Selected(bool selected, bool notify) {
    // No change means no repaint and no "selectchanged".
    if (selected_ == selected)
        return;
    selected_ = selected;
    if (selected_ && !group_.empty() && manager_ && manager_->GetRoot()) {
        // Every control under the root is checked, so options with the same group name in any
        // container are cleared. They are not notified.
        manager_->GetRoot()->ForEach([this](CControlUI& control) {
            auto* other = dynamic_cast<COptionUI*>(&control);
            if (other && other != this && other->selected_ && other->group_ == group_) {
                other->selected_ = false;
                other->Invalidate();
            }
        });
    }
    Invalidate();
    if (notify)
        Notify(L"selectchanged");
}

void COptionUI::PaintStatusImage(HDC dc) {
    if (selected_) {
        bool drawn = hot_ && DrawImage(dc, selectedHotImage_);
        drawn = drawn || DrawImage(dc, selectedImage_);
        // A selected background colour is used only when its alpha byte is non-zero.
        if (!drawn && (selectedBkColor_ >> 24) != 0) {
            CSkinRender::DrawColor(dc, pos_, selectedBkColor_);
            drawn = true;
        }
        // Once a selected-state visual was drawn, the normal state image is skipped.
        if (drawn) {
            PaintForeImage(dc);
            return;
        }
    }
    // Used when unselected, or when no selected image or colour could be drawn.
    PaintStateImage(dc, false);
    PaintForeImage(dc);
}

uint32_t COptionUI::CurrentTextColor() const {
    // A disabled option falls back to the button's colour, so the disabled colour wins over the
    // selected one.
    if (selected_ && selectedTextColor_ != 0 && IsEnabled())
        return selectedTextColor_;
    return CButtonUI::CurrentTextColor();
}

}  // namespace DuiLib
