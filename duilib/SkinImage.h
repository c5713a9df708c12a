#pragma once
// A decoded skin image held as a 32-bit top-down DIB section, ready for GDI drawing.

#include <windows.h>

#include "duilib/GdiObjects.h"

namespace DuiLib {

struct SkinImage {
    UniqueBitmap bitmap;
    int width = 0;
    int height = 0;
    bool alphaChannel = false;  // blend with per-pixel alpha instead of copying
    // The DPI the pixels are made for: an image's source and corner values, given in
    // 96-DPI pixels, are scaled by it to find their pixels in this image.
    int dpi = 96;
};

}  // namespace DuiLib
