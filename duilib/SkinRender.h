#pragma once
// CSkinRender: loading skin images into DIB sections and the GDI drawing the controls use
// (images with nine-grid, tiling and fade; blended colour fills; text; borders; rounded
// clipping). Every function leaves the DC as it found it.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "duilib/DpiScale.h"
#include "duilib/ImageAttribute.h"
#include "duilib/SkinImage.h"
#include "duilib/UiTypes.h"

namespace DuiLib {

class CSkinManagerUI;

class CSkinRender {
public:
    // Largest image file read from disk or a resource; bigger ones are refused unread.
    static constexpr std::size_t kMaxImageFileSize = 64u * 1024 * 1024;

    // Loads by resource type ("*COLOR*", another resource type in the resource module, or
    // none: archive or resource folder, then the name as a path) and decodes. Null on failure.
    static std::unique_ptr<SkinImage> LoadImage(std::wstring_view name, std::wstring_view resType,
                                                bool hasMask, uint32_t mask);
    // Loads what an image attribute names (file, res/restype or color) for a window at
    // `scale`: above 96 DPI from the image's "@2x" twin where there is one, and resampled to
    // the scale (ImageScaling.h).
    static std::unique_ptr<SkinImage> LoadImage(const ImageAttribute& attr,
                                                const DpiScale& scale = DpiScale());
    // A 1 by 1 image of the colour, stored premultiplied like decoded images.
    static std::unique_ptr<SkinImage> MakeColorImage(uint32_t argb);
    static uint32_t PremultiplyArgb(uint32_t argb);
    // Makes the DIB section of already decoded pixels.
    static std::unique_ptr<SkinImage> MakeImage(int width, int height, const uint32_t* pixels,
                                                bool alphaChannel);

    // Draws an image over `control` following the attribute's dest, source, corner, hole, tiling
    // and fade; `clip` limits the drawing. dest and the corners' size on screen are description
    // units, scaled by `scale`; source and the corners in the image are 96-DPI pixels of the
    // image, scaled by the DPI the image was made for.
    // False when nothing could be drawn.
    static bool DrawImage(HDC dc, const SkinImage& image, const UiRect& control, const UiRect& clip,
                          const ImageAttribute& attr, const DpiScale& scale = DpiScale());
    // Copies (or blends) one source part of an image into a destination rectangle.
    static void DrawImagePart(HDC dc, HDC imageDc, const SkinImage& image, const UiRect& dest,
                              const UiRect& source, uint8_t fade, bool xTiled, bool yTiled);

    // Fills with a 0xAARRGGBB colour: alpha 0 paints nothing, 255 fills, anything between
    // blends the colour over what is there.
    static void DrawColor(HDC dc, const UiRect& rect, uint32_t argb);
    static void DrawBorder(HDC dc, const UiRect& rect, const UiRect& sides, uint32_t argb, int penStyle,
                           UiSize round);
    // DrawTextW flags (alignment, single line, word break, ellipsis); vertical centring and
    // bottom alignment also work for multi-line text.
    static void DrawText(HDC dc, const UiRect& rect, std::wstring_view text, uint32_t argb, HFONT font,
                         UINT format);
    // Narrows the DC's clip region to the rounded rectangle (use inside a SavedDcState).
    static void ClipToRoundRect(HDC dc, const UiRect& rect, UiSize round);

    static COLORREF ToColorRef(uint32_t argb) {
        return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
};

}  // namespace DuiLib
