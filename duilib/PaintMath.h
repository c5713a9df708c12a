#pragma once
// Geometry of image drawing and of the progress bar, kept apart from GDI.

#include <array>

#include "duilib/UiTypes.h"

namespace DuiLib {

// The part of a progress bar that shows its value. Values are limited first: max not
// above min becomes min + 1, value is clamped into min..max.
UiRect ProgressFillRect(const UiRect& control, bool horizontal, int minValue, int maxValue, int value);

// Destination of an image: dest relative to the control's top-left, right and bottom
// clipped to the control; an all-zero dest is the whole control.
UiRect ResolveImageDest(const UiRect& control, const UiRect& dest);

// Source of an image: all zero is the whole image; right and bottom clipped to its size.
UiRect ResolveImageSource(int imageWidth, int imageHeight, const UiRect& source);

struct NinePart {
    UiRect dest;
    UiRect source;
    bool isCentre = false;
};

// Corners unscaled, edges stretched in one direction, centre in both. Parts that come
// out empty are returned with empty rectangles; callers skip them.
std::array<NinePart, 9> SplitNineGrid(const UiRect& dest, const UiRect& source, const UiRect& corner);
// The same with corners of another size on screen than in the image (a scaled window).
std::array<NinePart, 9> SplitNineGrid(const UiRect& dest, const UiRect& source, const UiRect& sourceCorner,
                                      const UiRect& destCorner);

}  // namespace DuiLib
