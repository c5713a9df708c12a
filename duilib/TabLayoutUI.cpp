#include "duilib/TabLayoutUI.h"

#include "duilib/SkinManagerUI.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

void CTabLayoutUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"selectedid")
        SelectItem(ParseSkinInt(value), false);
    else
        CContainerUI::ApplyAttribute(name, value);
}

CControlUI* CTabLayoutUI::Add(std::unique_ptr<CControlUI> child) {
    if (!child)
        return nullptr;
    if (currentSelection_ < 0 && child->IsVisible())
        currentSelection_ = GetCount();
    else
        child->SetVisible(false);
    return CContainerUI::Add(std::move(child));
}

bool CTabLayoutUI::Remove(CControlUI* child) {
    const int index = GetItemIndex(child);
    if (!CContainerUI::Remove(child))
        return false;
    if (index < currentSelection_) {
        --currentSelection_;
    } else if (index == currentSelection_) {
        currentSelection_ = -1;
        if (GetCount() > 0)
            SelectItem(index < GetCount() ? index : GetCount() - 1, false);
    }
    return true;
}

bool CTabLayoutUI::SelectItem(int index, bool notify) {
    if (index < 0 || index >= GetCount())
        return false;
    if (index == currentSelection_)
        return true;
    const int previous = currentSelection_;
    currentSelection_ = index;
    // The focus follows the page when it was on the old one (hiding that page releases it)
    // or nowhere; a focus elsewhere in the window stays. Decided before the pages change, and
    // only in a window's tree: a description being built ("selectedid") moves no focus.
    const bool inWindow = manager_ && manager_->GetRoot() && manager_->GetRoot()->IsAncestorOf(this);
    CControlUI* focus = inWindow ? manager_->GetFocus() : nullptr;
    const bool focusFollows = inWindow && (!focus || IsAncestorOf(focus));
    for (int i = 0; i < GetCount(); ++i)
        children_[static_cast<std::size_t>(i)]->SetVisible(i == index);
    NeedUpdate();
    if (focusFollows)
        manager_->SetFocus(
            CSkinManagerUI::FindFirstInputControl(children_[static_cast<std::size_t>(index)].get()));
    if (notify && manager_)
        manager_->SendNotify(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(previous));
    return true;
}

}  // namespace DuiLib
