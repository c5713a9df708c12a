/*
 * Horizontal and vertical layouts share one path. Each child is described as a LayoutChild by
 * mapping its width or height, limits and padding sides onto the main and cross axes. LayoutLine
 * then places them along one line, and each resulting slot is mapped back to a rectangle and given
 * to the child through SetPos. The axis is the only difference between the two layouts.
 */
#include "duilib/LayoutUI.h"

#include <vector>

#include "duilib/LayoutMath.h"

namespace DuiLib {

namespace {

enum class Axis { Horizontal, Vertical };

// Horizontal: the main axis is width with left/right padding, and the cross axis is height with
// top/bottom. Vertical swaps them.
LayoutChild Describe(const CControlUI& child, Axis axis) {
    LayoutChild item;
    item.visible = child.IsVisible();
    item.floating = child.IsFloat();
    const UiRect& padding = child.GetPadding();
    if (axis == Axis::Horizontal) {
        item.fixedMain = child.GetFixedWidth();
        item.minMain = child.GetMinWidth();
        item.maxMain = child.GetMaxWidth();
        item.padBefore = padding.left;
        item.padAfter = padding.right;
        item.fixedCross = child.GetFixedHeight();
        item.minCross = child.GetMinHeight();
        item.maxCross = child.GetMaxHeight();
        item.crossPadBefore = padding.top;
        item.crossPadAfter = padding.bottom;
    } else {
        item.fixedMain = child.GetFixedHeight();
        item.minMain = child.GetMinHeight();
        item.maxMain = child.GetMaxHeight();
        item.padBefore = padding.top;
        item.padAfter = padding.bottom;
        item.fixedCross = child.GetFixedWidth();
        item.minCross = child.GetMinWidth();
        item.maxCross = child.GetMaxWidth();
        item.crossPadBefore = padding.left;
        item.crossPadAfter = padding.right;
    }
    return item;
}

void LayoutAlong(Axis axis, const UiRect& inner, int childGap,
                 const std::vector<std::unique_ptr<CControlUI>>& children, const DpiScale& scale) {
    // Items keep the children's order, so slot i always belongs to children[i].
    std::vector<LayoutChild> items;
    items.reserve(children.size());
    for (const auto& child : children)
        items.push_back(Describe(*child, axis));
    const bool horizontal = axis == Axis::Horizontal;
    // For a vertical layout the main axis is y, so top and height go first and left and width
    // become the cross extent.
    const std::vector<LayoutSlot> slots =
        horizontal ? LayoutLine(inner.left, inner.Width(), inner.top, inner.Height(), childGap, items, scale)
                   : LayoutLine(inner.top, inner.Height(), inner.left, inner.Width(), childGap, items, scale);
    // Both bounds are checked, though LayoutLine returns one slot per item.
    for (std::size_t i = 0; i < children.size() && i < slots.size(); ++i) {
        const LayoutSlot& slot = slots[i];
        // Hidden and floating children get no SetPos here, so they keep whatever position they
        // had.
        if (!slot.placed)
            continue;
        // Example: a slot with main 10/50 and cross 5/20 becomes {10,5,60,25} horizontally and
        // {5,10,25,60} vertically.
        const UiRect pos = horizontal
                               ? UiRect{slot.mainStart, slot.crossStart, slot.mainStart + slot.mainLength,
                                        slot.crossStart + slot.crossLength}
                               : UiRect{slot.crossStart, slot.mainStart, slot.crossStart + slot.crossLength,
                                        slot.mainStart + slot.mainLength};
        children[i]->SetPos(pos);
    }
}

}  // namespace

void CHorizontalLayoutUI::LayoutChildren(const UiRect& inner) {
    // childPadding_ is the gap between neighbours along the main axis, not padding around the
    // line.
    LayoutAlong(Axis::Horizontal, inner, childPadding_, children_, GetDpiScale());
}

void CVerticalLayoutUI::LayoutChildren(const UiRect& inner) {
    LayoutAlong(Axis::Vertical, inner, childPadding_, children_, GetDpiScale());
}

}  // namespace DuiLib
