#pragma once
// Placement of the children of a horizontal or vertical layout along one line. "Main" is
// the direction the children follow (x for a horizontal layout), "cross" the other one.
// The line's extent is in device pixels; the children's values and the gap are in the
// descriptions' units and are scaled through their edges, so neighbours always meet.

#include <vector>

#include "duilib/DpiScale.h"

namespace DuiLib {

struct LayoutChild {
    bool visible = true;
    bool floating = false;
    int fixedMain = 0;  // 0: takes a share of the free space
    int minMain = 0;
    int maxMain = 9999;
    int padBefore = 0;  // padding on the main axis (left for a horizontal layout)
    int padAfter = 0;
    int fixedCross = 0;  // 0: fills the cross extent less its padding
    int minCross = 0;
    int maxCross = 9999;
    int crossPadBefore = 0;
    int crossPadAfter = 0;
};

struct LayoutSlot {
    bool placed = false;  // hidden and floating children are not placed
    int mainStart = 0;
    int mainLength = 0;
    int crossStart = 0;
    int crossLength = 0;
};

std::vector<LayoutSlot> LayoutLine(int mainStart, int mainLength, int crossStart, int crossLength,
                                   int childGap, const std::vector<LayoutChild>& children,
                                   const DpiScale& scale = DpiScale());

}  // namespace DuiLib
