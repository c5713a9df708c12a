#pragma once
// CTabLayoutUI: children are pages that all get the whole inner area; only the selected
// page is visible.

#include "duilib/ContainerUI.h"

namespace DuiLib {

class CTabLayoutUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"TabLayout"; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;

    // The first visible page added becomes the selection; every later page is hidden.
    CControlUI* Add(std::unique_ptr<CControlUI> child) override;
    bool Remove(CControlUI* child) override;

    int GetCurSel() const { return currentSelection_; }
    // False for an index outside the pages; true without change (and without "tabselect")
    // for the current page. A change moves the keyboard focus to the new page's first
    // control that takes input when the focus was on the old page or nowhere (the keyboard
    // rules are in SkinManagerUI.h); then it sends "tabselect" when asked to.
    bool SelectItem(int index, bool notify = true);

private:
    int currentSelection_ = -1;
};

}  // namespace DuiLib
