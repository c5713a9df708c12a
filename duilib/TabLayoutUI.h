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
    // for the current page.
    bool SelectItem(int index, bool notify = true);

private:
    int currentSelection_ = -1;
};

}  // namespace DuiLib
