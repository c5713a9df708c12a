#include "duilib/LayoutMath.h"

#include <algorithm>
#include <cstddef>

namespace DuiLib {
namespace {

bool TakesPart(const LayoutChild& child) {
    return child.visible && !child.floating;
}

// min wins over max, as the layout raises to the minimum last.
long long Clamp(long long length, int minimum, int maximum) {
    return std::max<long long>(std::min<long long>(length, maximum), minimum);
}

long long ClampMain(const LayoutChild& child, int length) {
    return Clamp(length, child.minMain, child.maxMain);
}

int ToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, -0x7FFFFFFF, 0x7FFFFFFF));
}

// Start and length across the line: paddings and the fixed size are placed from the line's
// own pixels, as every other value is.
void PlaceAcross(const LayoutChild& child, int crossStart, int crossLength, const DpiScale& scale,
                 LayoutSlot& slot) {
    const int crossEnd = ToInt(static_cast<long long>(crossStart) + crossLength);
    slot.crossStart = scale.Offset(crossStart, child.crossPadBefore);
    long long length =
        child.fixedCross > 0
            ? static_cast<long long>(scale.Offset(slot.crossStart, child.fixedCross)) - slot.crossStart
            : static_cast<long long>(scale.Offset(crossEnd, -child.crossPadAfter)) - slot.crossStart;
    length = std::min<long long>(length, crossLength);
    length = Clamp(length, scale.Length(child.minCross), scale.Length(child.maxCross));
    slot.crossLength = ToInt(std::max(length, 0LL));
}

}  // namespace

std::vector<LayoutSlot> LayoutLine(int mainStart, int mainLength, int crossStart, int crossLength,
                                   int childGap, const std::vector<LayoutChild>& children,
                                   const DpiScale& scale) {
    // Fixed parts advance an edge in units; stretched parts are shared out in pixels.
    // An edge lies at mainStart + scaled(units before it) + pixels stretched before it.
    // Lengths are summed in 64 bits: skin values are not trusted to be small.
    long long fixedUnits = 0;
    int stretchable = 0;
    int placed = 0;
    std::size_t lastStretchable = children.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const LayoutChild& child = children[i];
        if (!TakesPart(child)) {
            continue;
        }
        ++placed;
        fixedUnits += static_cast<long long>(child.padBefore) + child.padAfter;
        if (child.fixedMain == 0) {
            ++stretchable;
            lastStretchable = i;
        } else {
            fixedUnits += ClampMain(child, child.fixedMain);
        }
    }
    if (placed > 1) {
        fixedUnits += static_cast<long long>(childGap) * (placed - 1);
    }
    const long long fixedPixels =
        static_cast<long long>(scale.Offset(mainStart, ToInt(fixedUnits))) - mainStart;
    const long long share = stretchable > 0 ? std::max(0LL, (mainLength - fixedPixels) / stretchable) : 0;

    std::vector<LayoutSlot> slots(children.size());
    long long units = 0;
    long long stretchTaken = 0;
    const auto edge = [&](long long atUnits) {
        return static_cast<long long>(scale.Offset(mainStart, ToInt(atUnits))) + stretchTaken;
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
        const LayoutChild& child = children[i];
        if (!TakesPart(child)) {
            continue;
        }
        const long long startUnits = units + child.padBefore;
        LayoutSlot& slot = slots[i];
        slot.placed = true;
        slot.mainStart = ToInt(edge(startUnits));
        if (child.fixedMain == 0) {
            const long long wanted =
                i == lastStretchable ? std::max(0LL, mainLength - fixedPixels - stretchTaken) : share;
            const long long clamped = Clamp(wanted, scale.Length(child.minMain), scale.Length(child.maxMain));
            slot.mainLength = ToInt(clamped);
            stretchTaken += clamped;
            units = startUnits;
        } else {
            const long long endUnits = startUnits + ClampMain(child, child.fixedMain);
            slot.mainLength = ToInt(edge(endUnits) - edge(startUnits));
            units = endUnits;
        }
        units += static_cast<long long>(child.padAfter) + childGap;
        PlaceAcross(child, crossStart, crossLength, scale, slot);
    }
    return slots;
}

}  // namespace DuiLib
