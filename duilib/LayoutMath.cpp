#include "duilib/LayoutMath.h"

#include <algorithm>
#include <cstddef>

namespace DuiLib {
namespace {

bool TakesPart(const LayoutChild& child) {
    return child.visible && !child.floating;
}

// min wins over max, as the layout raises to the minimum last.
int ClampMain(const LayoutChild& child, int length) {
    return std::max(std::min(length, child.maxMain), child.minMain);
}

int CrossLength(const LayoutChild& child, int crossLength) {
    long long length = child.fixedCross > 0
                           ? child.fixedCross
                           : static_cast<long long>(crossLength) - child.crossPadBefore - child.crossPadAfter;
    length = std::min<long long>(length, crossLength);
    length = std::min<long long>(length, child.maxCross);
    length = std::max<long long>(length, child.minCross);
    return static_cast<int>(std::max(length, 0LL));
}

}  // namespace

std::vector<LayoutSlot> LayoutLine(int mainStart, int mainLength, int crossStart, int crossLength,
                                   int childGap, const std::vector<LayoutChild>& children) {
    // Lengths are summed in 64 bits: skin values are not trusted to be small.
    long long fixedNeed = 0;
    int stretchable = 0;
    int placed = 0;
    std::size_t lastStretchable = children.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const LayoutChild& child = children[i];
        if (!TakesPart(child)) {
            continue;
        }
        ++placed;
        fixedNeed += static_cast<long long>(child.padBefore) + child.padAfter;
        if (child.fixedMain == 0) {
            ++stretchable;
            lastStretchable = i;
        } else {
            fixedNeed += ClampMain(child, child.fixedMain);
        }
    }
    if (placed > 1) {
        fixedNeed += static_cast<long long>(childGap) * (placed - 1);
    }
    const long long share = stretchable > 0 ? std::max(0LL, (mainLength - fixedNeed) / stretchable) : 0;

    std::vector<LayoutSlot> slots(children.size());
    long long x = mainStart;
    long long stretchTaken = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const LayoutChild& child = children[i];
        if (!TakesPart(child)) {
            continue;
        }
        long long length = child.fixedMain;
        if (child.fixedMain == 0) {
            length = i == lastStretchable ? std::max(0LL, mainLength - fixedNeed - stretchTaken) : share;
        }
        const int clamped = ClampMain(child, static_cast<int>(std::min<long long>(length, 0x7FFFFFFF)));
        if (child.fixedMain == 0) {
            stretchTaken += clamped;
        }
        LayoutSlot& slot = slots[i];
        slot.placed = true;
        slot.mainStart = static_cast<int>(x + child.padBefore);
        slot.mainLength = clamped;
        slot.crossStart = static_cast<int>(static_cast<long long>(crossStart) + child.crossPadBefore);
        slot.crossLength = CrossLength(child, crossLength);
        x += static_cast<long long>(clamped) + child.padBefore + child.padAfter + childGap;
    }
    return slots;
}

}  // namespace DuiLib
