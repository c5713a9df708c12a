/*
 * Owns child controls in paint order and keeps each of them tied to the container's manager and to
 * this container as parent. Any change to the children, the inset or the padding calls NeedUpdate.
 * SetPos first lays out the non-floating children inside the inset area, then places floating ones
 * relative to that area's top-left corner. Hit testing walks from the last child to the first,
 * while name lookup and ForEach go depth-first, visiting the container before its children.
 */
#include "duilib/ContainerUI.h"

#include "duilib/GdiObjects.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

void CContainerUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"inset") {
        inset_ = ParseSkinRect(value);
        NeedUpdate();
    } else if (name == L"childpadding") {
        childPadding_ = ParseSkinInt(value);
        NeedUpdate();
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

CControlUI* CContainerUI::Add(std::unique_ptr<CControlUI> child) {
    // A null child is ignored and nullptr is returned.
    if (!child)
        return nullptr;
    // The manager is set before insertion, so the child and its whole subtree are wired up as they
    // join.
    child->SetManager(manager_, this);
    children_.push_back(std::move(child));
    NeedUpdate();
    return children_.back().get();
}

bool CContainerUI::Remove(CControlUI* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            // The vector owns the child, so erasing destroys it, and the caller's pointer is
            // dangling afterwards.
            children_.erase(it);
            NeedUpdate();
            return true;
        }
    }
    return false;
}

void CContainerUI::RemoveAll() {
    children_.clear();
    NeedUpdate();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    // Negative or past-the-end indexes give nullptr.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

int CContainerUI::GetItemIndex(const CControlUI* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child)
            return static_cast<int>(i);
    }
    return -1;
}

void CContainerUI::SetManager(CSkinManagerUI* manager, CControlUI* parent) {
    CControlUI::SetManager(manager, parent);
    for (auto& child : children_)
        child->SetManager(manager, this);
}

CControlUI* CContainerUI::FindControlAt(POINT point) {
    // When the base test finds no hit, no child is asked.
    if (!CControlUI::FindControlAt(point))
        return nullptr;
    // Later children paint over earlier ones, so they are hit first.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (CControlUI* found = (*it)->FindControlAt(point))
            return found;
    }
    // A point inside the container that hits no child returns the container itself.
    return this;
}

CControlUI* CContainerUI::FindControl(std::wstring_view name) {
    if (CControlUI* self = CControlUI::FindControl(name))
        return self;
    for (auto& child : children_) {
        if (CControlUI* found = child->FindControl(name))
            return found;
    }
    return nullptr;
}

void CContainerUI::ForEach(const std::function<void(CControlUI&)>& visit) {
    visit(*this);
    for (auto& child : children_)
        child->ForEach(visit);
}

void CContainerUI::SetPos(const UiRect& pos) {
    CControlUI::SetPos(pos);
    const DpiScale& scale = GetDpiScale();
    // The inner area is the container's rectangle less its inset, scaled for the current DPI.
    const UiRect inner = scale.Inset(pos_, inset_);
    LayoutChildren(inner);
    for (auto& child : children_) {
        // Floating children are placed after layout, from their own float position offset by the
        // inner top-left; hidden children are skipped in both passes.
        if (child->IsVisible() && child->IsFloat()) {
            child->SetPos(scale.Place(inner.left, inner.top, child->GetFloatPos()));
        }
    }
}

void CContainerUI::LayoutChildren(const UiRect& inner) {
    for (auto& child : children_) {
        if (child->IsVisible() && !child->IsFloat())
            child->SetPos(GetDpiScale().Inset(inner, child->GetPadding()));
    }
}

void CContainerUI::PaintChildren(HDC dc, const UiRect& clip) {
    // Children paint only where the caller's clip and the inner area overlap; if they do not
    // overlap, nothing is painted.
    const UiRect inner = IntersectRects(clip, GetDpiScale().Inset(pos_, inset_));
    if (inner.IsEmpty())
        return;
    // The DC state is saved before the clip is narrowed, so the narrowing applies only to this
    // loop.
    SavedDcState saved(dc);
    ::IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    for (auto& child : children_)
        child->Paint(dc, inner);
}

}  // namespace DuiLib
