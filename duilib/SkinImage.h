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
};

}  // namespace DuiLib
