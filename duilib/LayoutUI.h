#pragma once
// CHorizontalLayoutUI and CVerticalLayoutUI: children side by side or stacked, fixed sizes
// first and the rest of the space shared among the children without a fixed size.

#include "duilib/ContainerUI.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"HorizontalLayout"; }

protected:
    void LayoutChildren(const UiRect& inner) override;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    std::wstring_view GetClass() const override { return L"VerticalLayout"; }

protected:
    void LayoutChildren(const UiRect& inner) override;
};

}  // namespace DuiLib
