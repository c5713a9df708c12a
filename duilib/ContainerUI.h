#pragma once
// CContainerUI: a control that owns child controls, paints them inside its inset and finds
// controls among them. The plain container gives every child the whole inner area.

#include <memory>
#include <vector>

#include "duilib/ControlUI.h"

namespace DuiLib {

class CContainerUI : public CControlUI {
public:
    std::wstring_view GetClass() const override { return L"Container"; }
    CContainerUI* AsContainer() override { return this; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;

    // Takes the child; returns it, or nullptr (and destroys it) when it cannot be added.
    virtual CControlUI* Add(std::unique_ptr<CControlUI> child);
    // Destroys the child; false when it is not a child of this container.
    virtual bool Remove(CControlUI* child);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(children_.size()); }
    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(const CControlUI* child) const;

    const UiRect& GetInset() const { return inset_; }
    int GetChildPadding() const { return childPadding_; }

    void SetManager(CSkinManagerUI* manager, CControlUI* parent) override;
    CControlUI* FindControlAt(POINT point) override;
    CControlUI* FindControl(std::wstring_view name) override;
    void ForEach(const std::function<void(CControlUI&)>& visit) override;
    void SetPos(const UiRect& pos) override;

protected:
    // Places the children inside the inner area (the rectangle less the inset).
    virtual void LayoutChildren(const UiRect& inner);
    void PaintChildren(HDC dc, const UiRect& clip) override;

    std::vector<std::unique_ptr<CControlUI>> children_;
    UiRect inset_;
    int childPadding_ = 0;
};

}  // namespace DuiLib
