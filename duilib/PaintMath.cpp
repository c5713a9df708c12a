/*
 * Pure geometry for image drawing and the progress bar: no drawing calls are made. Sums are formed
 * in 64 bits and brought back to int range by ToInt, so large skin rectangles cannot overflow.
 * SplitAxis turns margins into before/after lengths that never exceed the axis, and SplitNineGrid
 * builds four edges per axis from it for both the destination and the image. It then returns the
 * nine cells in row-major order, with empty cells zeroed.
 */
#include "duilib/PaintMath.h"

#include <algorithm>
#include <climits>

namespace DuiLib {
namespace {

// Skin rectangles are not trusted to be small: sums are formed in 64 bits and brought
// back into range.
int ToInt(long long value) {
    // Values beyond int are pinned to INT_MIN or INT_MAX rather than wrapped.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

UiRect MakeRect(long long left, long long top, long long right, long long bottom) {
    return UiRect{ToInt(left), ToInt(top), ToInt(right), ToInt(bottom)};
}

// Splits one axis into before/middle/after, shrinking both margins in proportion when
// together they exceed the length.
struct AxisSplit {
    long long before;
    long long after;
};

AxisSplit SplitAxis(long long length, long long before, long long after) {
    // A negative length or margin counts as zero.
    length = std::max(length, 0LL);
    before = std::max(before, 0LL);
    after = std::max(after, 0LL);
    // Example: length 10, before 8, after 4 gives total 12, before 10*8/12 = 6 and after 4. The
    // margins then fill the axis and the middle is empty.
    if (before + after > length) {
        const long long total = before + after;
        before = length * before / total;
        after = length - before;
    }
    return {before, after};
}

}  // namespace

UiRect ProgressFillRect(const UiRect& control, bool horizontal, int minValue, int maxValue, int value) {
    const long long low = minValue;
    // A range of max ≤ min becomes one unit wide, so the divisions below never divide by zero.
    const long long high = maxValue > minValue ? maxValue : low + 1;
    const long long current = std::clamp<long long>(value, low, high);
    UiRect fill = control;
    if (horizontal) {
        // Example: left 0, width 200, range 0..100, value 25 gives right = 200*25/100 = 50.
        fill.right =
            ToInt(control.left + static_cast<long long>(control.Width()) * (current - low) / (high - low));
    } else {
        // Vertical bars fill from the bottom: height 100 and value 25 give top = 100*75/100 = 75.
        fill.top =
            ToInt(control.top + static_cast<long long>(control.Height()) * (high - current) / (high - low));
    }
    return fill;
}

UiRect ResolveImageDest(const UiRect& control, const UiRect& dest) {
    if (dest.IsZero()) {
        return control;
    }
    // Only right and bottom are clipped. Control {100,100,200,150} with dest {10,10,500,20} gives
    // {110,110,200,120}.
    return MakeRect(static_cast<long long>(control.left) + dest.left,
                    static_cast<long long>(control.top) + dest.top,
                    std::min<long long>(static_cast<long long>(control.left) + dest.right, control.right),
                    std::min<long long>(static_cast<long long>(control.top) + dest.bottom, control.bottom));
}

UiRect ResolveImageSource(int imageWidth, int imageHeight, const UiRect& source) {
    // A zero source is the whole image.
    if (source.IsZero()) {
        return UiRect{0, 0, imageWidth, imageHeight};
    }
    // Left and top are kept inside the image as well: a source never reaches outside it.
    return UiRect{std::max(source.left, 0), std::max(source.top, 0), std::min(source.right, imageWidth),
                  std::min(source.bottom, imageHeight)};
}

std::array<NinePart, 9> SplitNineGrid(const UiRect& dest, const UiRect& source, const UiRect& corner) {
    // Corners take the same size on screen as in the image.
    return SplitNineGrid(dest, source, corner, corner);
}

std::array<NinePart, 9> SplitNineGrid(const UiRect& dest, const UiRect& source, const UiRect& corner,
                                      const UiRect& destCorner) {
    // The destination is split by destCorner and the image by corner, so corners can be scaled on
    // screen.
    const AxisSplit destX =
        SplitAxis(static_cast<long long>(dest.right) - dest.left, destCorner.left, destCorner.right);
    const AxisSplit destY =
        SplitAxis(static_cast<long long>(dest.bottom) - dest.top, destCorner.top, destCorner.bottom);
    const AxisSplit sourceX =
        SplitAxis(static_cast<long long>(source.right) - source.left, corner.left, corner.right);
    const AxisSplit sourceY =
        SplitAxis(static_cast<long long>(source.bottom) - source.top, corner.top, corner.bottom);

    // Column and row edges: start, after the first margin, before the last, end.
    auto edges = [](long long start, long long end, const AxisSplit& split) {
        // An inverted rectangle collapses to zero length at its start.
        end = std::max(end, start);
        return std::array<long long, 4>{start, start + split.before, end - split.after, end};
    };
    const auto destColumns = edges(dest.left, dest.right, destX);
    const auto destRows = edges(dest.top, dest.bottom, destY);
    const auto sourceColumns = edges(source.left, source.right, sourceX);
    const auto sourceRows = edges(source.top, source.bottom, sourceY);

    std::array<NinePart, 9> parts;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Row-major order: index 4 is the centre, and 0, 2, 6 and 8 are the corners.
            NinePart& part = parts[row * 3 + column];
            part.isCentre = row == 1 && column == 1;
            part.dest =
                MakeRect(destColumns[column], destRows[row], destColumns[column + 1], destRows[row + 1]);
            part.source = MakeRect(sourceColumns[column], sourceRows[row], sourceColumns[column + 1],
                                   sourceRows[row + 1]);
            // A cell empty on either side is zeroed on both. A zero left corner, for example,
            // gives an empty first column.
            if (part.dest.IsEmpty() || part.source.IsEmpty()) {
                part.dest = UiRect{};
                part.source = UiRect{};
            }
        }
    }
    return parts;
}

}  // namespace DuiLib
