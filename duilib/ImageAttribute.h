#pragma once
// The image language of image attributes: either a bare file name or key='value' pairs
// (file, res, restype, color, dest, source, corner/scale9, mask, fade, hole, xtiled,
// ytiled, hsl).

#include <cstdint>
#include <string>
#include <string_view>

#include "duilib/UiTypes.h"

namespace DuiLib {

struct ImageAttribute {
    std::wstring file;     // file name, or the resource name when resType is set
    std::wstring resType;  // "restype"; "*COLOR*" for colour images
    bool isColor = false;  // "color" key: a 1 by 1 image of `color`
    uint32_t color = 0;
    UiRect dest;    // relative to the control; all zero = whole control
    UiRect source;  // all zero = whole image
    UiRect corner;  // nine-grid margins
    bool hasMask = false;
    uint32_t mask = 0;
    uint8_t fade = 255;
    bool hole = false;
    bool xTiled = false;
    bool yTiled = false;
    bool hsl = false;

    // Cache key of the bitmap this value draws (file, resource type and mask together).
    std::wstring CacheKey() const;
};

ImageAttribute ParseImageAttribute(std::wstring_view value);

}  // namespace DuiLib
