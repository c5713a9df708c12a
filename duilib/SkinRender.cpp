/*
 * Turns skin image sources into DIB-section images and draws images, colour fills, borders and
 * text onto a GDI DC. Image bytes come from one of four places: a resource of the resource module,
 * the skin archive, the resource folder, or a plain path. They are then decoded. For a scaled
 * window they may come from a dense twin and are resampled, and the resulting SkinImage records
 * the DPI its pixels were made for. DrawImage maps the attribute's rectangles into control and
 * image pixels and clips to the visible area. It hands each piece, whole or as nine-grid parts, to
 * DrawImagePart, which tiles and blits it. Pixels and blended colours are premultiplied
 * throughout, as AlphaBlend with per-pixel alpha expects.
 */
#include "duilib/SkinRender.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "duilib/GdiObjects.h"
#include "duilib/ImagePixels.h"
#include "duilib/ImageScaling.h"
#include "duilib/PaintMath.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/SkinValues.h"
#include "utils/UniqueHandle.h"

namespace DuiLib {

namespace {

// Given as the resource type, this marks the name as colour text to parse rather than something to
// read.
constexpr std::wstring_view kColorResourceType = L"*COLOR*";

// Resource names and types given as decimal numbers are ids, as in resource scripts.
LPCWSTR ResourceName(const std::wstring& text) {
    // At most five digits keeps stoi far from overflow. For example, "101" becomes the id 101,
    // while "0", "70000" or "icon" stay names. A returned name pointer lives only as long as text,
    // so callers must keep the string alive across the Win32 call.
    if (!text.empty() && text.size() <= 5 &&
        std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        int id = std::stoi(text);
        if (id > 0 && id <= 0xFFFF)
            return MAKEINTRESOURCEW(id);
    }
    return text.c_str();
}

bool ReadResource(std::wstring_view name, std::wstring_view type, std::vector<uint8_t>& out) {
    HMODULE module = CSkinManagerUI::GetResourceModule();
    // The copies sit in named locals because ResourceName may return their c_str(), which must
    // stay valid while FindResourceW runs.
    std::wstring nameText(name), typeText(type);
    HRSRC resource = ::FindResourceW(module, ResourceName(nameText), ResourceName(typeText));
    if (!resource)
        return false;
    DWORD size = ::SizeofResource(module, resource);
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    // An empty or oversized resource counts as not found, with the same limit as disk files, so
    // ReadImageBytes can fall back to a path.
    if (!bytes || size == 0 || size > CSkinRender::kMaxImageFileSize)
        return false;
    out.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    return true;
}

bool ReadDiskFile(const std::wstring& path, std::vector<uint8_t>& out) {
    if (path.empty())
        return false;
    Utils::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Both a null handle and INVALID_HANDLE_VALUE count as failure, since CreateFileW reports
    // failure with the latter.
    if (!file || file.get() == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    // Empty files and files above kMaxImageFileSize are refused before any buffer is sized.
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
        static_cast<uint64_t>(size.QuadPart) > CSkinRender::kMaxImageFileSize)
        return false;
    out.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    // ReadFile may return fewer bytes than asked, so reading resumes at done. A read of zero bytes
    // fails the whole call, so the loop cannot spin without progress.
    while (done < out.size()) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), out.data() + done, static_cast<DWORD>(out.size() - done), &read,
                        nullptr) ||
            read == 0)
            return false;
        done += read;
    }
    return true;
}

bool ReadArchiveEntry(std::wstring_view name, std::vector<uint8_t>& out) {
    const CSkinArchive* archive = CSkinManagerUI::GetArchive();
    uint32_t index = 0;
    uint64_t size = 0;
    // Find and Read report success as 0. An empty or oversized entry is refused before the buffer
    // is sized.
    if (!archive || archive->Find(name, index, size) != 0 || size == 0 ||
        size > CSkinRender::kMaxImageFileSize)
        return false;
    out.resize(static_cast<std::size_t>(size));
    return archive->Read(index, out.data(), out.size()) == 0;
}

// One source is chosen by what is configured. If it fails, the name itself is tried as a path,
// which CreateFileW resolves against the current directory unless it is absolute. For example,
// "bg.png" with no resType and no archive tries the resource folder plus "bg.png", then "bg.png".
bool ReadImageBytes(std::wstring_view name, std::wstring_view resType, std::vector<uint8_t>& out) {
    if (!resType.empty()) {
        if (ReadResource(name, resType, out))
            return true;
    } else if (CSkinManagerUI::GetArchiveName().empty()) {
        // No separator is inserted, so the folder text and the name are joined exactly as they
        // stand.
        if (ReadDiskFile(CSkinManagerUI::GetResourceFolder() + std::wstring(name), out))
            return true;
    } else if (ReadArchiveEntry(name, out)) {
        return true;
    }
    return ReadDiskFile(std::wstring(name), out);
}

// One blit of an image part: blended when the image has alpha or is faded, else copied.
void BlitPart(HDC dc, HDC imageDc, const SkinImage& image, const UiRect& dest, const UiRect& source,
              uint8_t fade) {
    if (dest.IsEmpty() || source.IsEmpty())
        return;
    // AlphaBlend is used when pixels carry alpha or a constant fade applies. SourceConstantAlpha
    // is the fade, and AC_SRC_ALPHA is set only for images with an alpha channel. For example,
    // fade 128 on an opaque image mixes it about half and half with the background.
    if (image.alphaChannel || fade < 255) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, fade, static_cast<BYTE>(image.alphaChannel ? AC_SRC_ALPHA : 0)};
        ::AlphaBlend(dc, dest.left, dest.top, dest.Width(), dest.Height(), imageDc, source.left, source.top,
                     source.Width(), source.Height(), blend);
    } else if (dest.Width() == source.Width() && dest.Height() == source.Height()) {
        ::BitBlt(dc, dest.left, dest.top, dest.Width(), dest.Height(), imageDc, source.left, source.top,
                 SRCCOPY);
    } else {
        // COLORONCOLOR drops rows and columns instead of combining them. The previous mode is put
        // back so the DC is left as found.
        int previousMode = ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchBlt(dc, dest.left, dest.top, dest.Width(), dest.Height(), imageDc, source.left, source.top,
                     source.Width(), source.Height(), SRCCOPY);
        ::SetStretchBltMode(dc, previousMode);
    }
}

}  // namespace

// Each colour channel is scaled by alpha/255 with integer division. For example, 0x80FF4020 has
// alpha 128, red 255*128/255 = 128, green 64*128/255 = 32 and blue 32*128/255 = 16, giving
// 0x80802010.
uint32_t CSkinRender::PremultiplyArgb(uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    const uint32_t red = ((argb >> 16) & 0xFF) * alpha / 255;
    const uint32_t green = ((argb >> 8) & 0xFF) * alpha / 255;
    const uint32_t blue = (argb & 0xFF) * alpha / 255;
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

std::unique_ptr<SkinImage> CSkinRender::MakeImage(int width, int height, const uint32_t* pixels,
                                                  bool alphaChannel) {
    DibSection dib;
    // pixels must hold width * height values. A null pointer or a failed section gives null.
    if (!pixels || !CreateDibSection(width, height, dib))
        return nullptr;
    // GdiFlush separates the direct writes to the section from GDI's later use of the bitmap, as
    // DIB sections require.
    std::memcpy(dib.pixels, pixels, static_cast<std::size_t>(width) * height * sizeof(uint32_t));
    ::GdiFlush();
    auto image = std::make_unique<SkinImage>();
    // The image keeps only the bitmap and its size; the section's pixel pointer is not stored.
    image->bitmap = std::move(dib.bitmap);
    image->width = width;
    image->height = height;
    image->alphaChannel = alphaChannel;
    return image;
}

std::unique_ptr<SkinImage> CSkinRender::MakeColorImage(uint32_t argb) {
    // Blending expects premultiplied pixels like every decoded image; the colour as written
    // would add its full brightness on top of the scaled background.
    DecodedImage solid = SolidColorImage(argb);
    // SolidColorImage must yield exactly one pixel; any other count is treated as failure.
    if (solid.pixels.size() != 1)
        return nullptr;
    solid.pixels[0] = PremultiplyArgb(argb);
    return MakeImage(solid.width, solid.height, solid.pixels.data(), solid.alphaChannel);
}

std::unique_ptr<SkinImage> CSkinRender::LoadImage(std::wstring_view name, std::wstring_view resType,
                                                  bool hasMask, uint32_t mask) {
    // For a colour, the name is the colour text itself, and no bytes are read.
    if (resType == kColorResourceType)
        return MakeColorImage(ParseSkinColor(name));
    if (name.empty())
        return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadImageBytes(name, resType, bytes))
        return nullptr;
    DecodedImage decoded;
    if (!DecodeSkinImage(bytes.data(), bytes.size(), hasMask, mask, decoded))
        return nullptr;
    return MakeImage(decoded.width, decoded.height, decoded.pixels.data(), decoded.alphaChannel);
}

std::unique_ptr<SkinImage> CSkinRender::LoadImage(const ImageAttribute& attr, const DpiScale& scale) {
    if (attr.isColor)
        return MakeColorImage(attr.color);
    // Unscaled windows, attributes without a file and colour resources take the plain overload,
    // which loads at the image's own size without resampling.
    if (scale.IsIdentity() || attr.file.empty() || attr.resType == kColorResourceType)
        return LoadImage(attr.file, attr.resType, attr.hasMask, attr.mask);
    std::vector<uint8_t> bytes;
    int density = 1;
    // density becomes kDenseImageFactor only when WantsDenseVariant holds and the DenseVariantName
    // twin can be read. Otherwise the normal file is read and density stays 1. ScaledImageLength
    // gets the density together with each decoded length and the scale.
    if (WantsDenseVariant(scale) && ReadImageBytes(DenseVariantName(attr.file), attr.resType, bytes))
        density = kDenseImageFactor;
    else if (!ReadImageBytes(attr.file, attr.resType, bytes))
        return nullptr;
    DecodedImage decoded;
    if (!DecodeSkinImage(bytes.data(), bytes.size(), attr.hasMask, attr.mask, decoded))
        return nullptr;
    const DecodedImage scaled = ResampleImage(decoded, ScaledImageLength(decoded.width, density, scale),
                                              ScaledImageLength(decoded.height, density, scale));
    // An image too large to scale is drawn stretched from the pixels it has.
    const DecodedImage& kept = scaled.pixels.empty() ? decoded : scaled;
    std::unique_ptr<SkinImage> image =
        MakeImage(kept.width, kept.height, kept.pixels.data(), kept.alphaChannel);
    // DrawImage uses this DPI to map 96-DPI source rectangles into the stored pixels. It is the
    // target DPI when resampling succeeded, and kBaseDpi times density for pixels kept at their
    // decoded size.
    if (image)
        image->dpi = scaled.pixels.empty() ? DpiScale::kBaseDpi * density : scale.Dpi();
    return image;
}

void CSkinRender::DrawImagePart(HDC dc, HDC imageDc, const SkinImage& image, const UiRect& dest,
                                const UiRect& source, uint8_t fade, bool xTiled, bool yTiled) {
    // Empty rectangles are skipped here as well, so the tile steps below are positive and both
    // loops end.
    if (dest.IsEmpty() || source.IsEmpty())
        return;
    if (!xTiled && !yTiled) {
        BlitPart(dc, imageDc, image, dest, source, fade);
        return;
    }
    // Tiles keep the source size in the tiled direction; the last tile is cut, not squeezed.
    const int tileWidth = xTiled ? source.Width() : dest.Width();
    const int tileHeight = yTiled ? source.Height() : dest.Height();
    // Each tile's source is cut to the tile's size in a tiled direction. For example, with dest
    // 100 wide, source 30 wide and xTiled, tiles start at offsets 0, 30, 60 and 90; the last is 10
    // wide and takes the source's first 10 columns. A direction that is not tiled is one tile
    // spanning dest, with the source stretched over it.
    for (int y = dest.top; y < dest.bottom; y += tileHeight) {
        const int height = std::min(tileHeight, dest.bottom - y);
        for (int x = dest.left; x < dest.right; x += tileWidth) {
            const int width = std::min(tileWidth, dest.right - x);
            UiRect part{x, y, x + width, y + height};
            UiRect from = source;
            if (xTiled)
                from.right = from.left + width;
            if (yTiled)
                from.bottom = from.top + height;
            BlitPart(dc, imageDc, image, part, from, fade);
        }
    }
}

namespace {

// dest stays relative to the control, placed from the control's own pixels.
UiRect ScaledDest(const UiRect& control, const UiRect& dest, const DpiScale& scale) {
    if (dest.IsZero() || scale.IsIdentity())
        return dest;
    // scale.Place positions dest from the control's origin. The origin is subtracted again because
    // ResolveImageDest takes dest relative to the control.
    const UiRect placed = scale.Place(control.left, control.top, dest);
    return UiRect{placed.left - control.left, placed.top - control.top, placed.right - control.left,
                  placed.bottom - control.top};
}

}  // namespace

bool CSkinRender::DrawImage(HDC dc, const SkinImage& image, const UiRect& control, const UiRect& clip,
                            const ImageAttribute& attr, const DpiScale& scale) {
    // dest is scaled as description units and resolved against the control. source is scaled by
    // the image's own DPI, so on a 192-DPI image a 10 by 10 source area becomes a 20 by 20 area of
    // pixels.
    const UiRect dest = ResolveImageDest(control, ScaledDest(control, attr.dest, scale));
    const DpiScale imageScale(image.dpi);
    const UiRect source = ResolveImageSource(image.width, image.height, imageScale.Rect(attr.source));
    // A fade of 0 would draw nothing visible, so it reports false like an empty rectangle.
    if (dest.IsEmpty() || source.IsEmpty() || attr.fade == 0)
        return false;
    // Only the part of dest inside clip is painted. The clip set below cuts tiles and nine-grid
    // parts at its edges.
    const UiRect area = IntersectRects(dest, clip);
    if (area.IsEmpty())
        return false;
    UniqueMemoryDc imageDc(::CreateCompatibleDC(dc));
    if (!imageDc)
        return false;
    // The bitmap is selected into a memory DC for the blits. SelectedObject and SavedDcState undo
    // the selection and the clip change when they leave scope.
    SelectedObject selected(imageDc.get(), image.bitmap.get());
    SavedDcState saved(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // Without corners or a hole, the image is drawn as one part. Otherwise SplitNineGrid cuts dest
    // with screen-scaled corners and source with image-scaled corners, and each part may still
    // tile.
    if (attr.corner.IsZero() && !attr.hole) {
        DrawImagePart(dc, imageDc.get(), image, dest, source, attr.fade, attr.xTiled, attr.yTiled);
        return true;
    }
    for (const NinePart& part :
         SplitNineGrid(dest, source, imageScale.Rect(attr.corner), scale.Rect(attr.corner))) {
        // With hole set, the middle part is left unpainted, so a frame shows what lies beneath it.
        if (part.isCentre && attr.hole)
            continue;
        DrawImagePart(dc, imageDc.get(), image, part.dest, part.source, attr.fade, attr.xTiled, attr.yTiled);
    }
    return true;
}

void CSkinRender::DrawColor(HDC dc, const UiRect& rect, uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    // A fully transparent colour or an empty rectangle paints nothing.
    if (alpha == 0 || rect.IsEmpty())
        return;
    // An opaque colour is a plain brush fill and needs no blending.
    if (alpha == 255) {
        UniqueBrush brush(::CreateSolidBrush(ToColorRef(argb)));
        RECT area = ToRect(rect.left, rect.top, rect.right, rect.bottom);
        ::FillRect(dc, &area, brush.get());
        return;
    }
    // A 1 by 1 pixel holding the colour premultiplied, so that the blend gives
    // colour * alpha + background * (1 - alpha); an unpremultiplied pixel would add the full
    // colour on top of the scaled background and come out too bright.
    DibSection dib;
    // One pixel stretched by AlphaBlend over the whole rectangle gives a uniform blend. For
    // example, 0x80FF0000 is stored as 0x80800000 and mixes about half red with half the
    // background.
    if (!CreateDibSection(1, 1, dib))
        return;
    dib.pixels[0] = PremultiplyArgb(argb);
    ::GdiFlush();
    UniqueMemoryDc colorDc(::CreateCompatibleDC(dc));
    if (!colorDc)
        return;
    SelectedObject selected(colorDc.get(), dib.bitmap.get());
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::AlphaBlend(dc, rect.left, rect.top, rect.Width(), rect.Height(), colorDc.get(), 0, 0, 1, 1, blend);
}

void CSkinRender::DrawBorder(HDC dc, const UiRect& rect, const UiRect& sides, uint32_t argb, int penStyle,
                             UiSize round) {
    // An invisible colour or an empty rectangle draws nothing.
    if ((argb >> 24) == 0 || rect.IsEmpty())
        return;
    const bool uniform = sides.left == sides.top && sides.left == sides.right && sides.left == sides.bottom;
    // A pen is used only when all sides share one positive width and the border is round or not
    // solid. The null brush then keeps the inside of the shape untouched.
    if (uniform && sides.left > 0 && (round.cx > 0 || round.cy > 0 || penStyle != PS_SOLID)) {
        SavedDcState saved(dc);
        // The guards are destroyed in reverse order of declaration, so the pen is deselected
        // before it is deleted, and the DC state is restored last.
        UniquePen pen(::CreatePen(penStyle, sides.left, ToColorRef(argb)));
        SelectedObject selectedPen(dc, pen.get());
        SelectedObject selectedBrush(dc, ::GetStockObject(NULL_BRUSH));
        if (round.cx > 0 || round.cy > 0)
            ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, round.cx, round.cy);
        else
            ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        return;
    }
    // Square borders are four strips, so each side can have its own width.
    DrawColor(dc, {rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + sides.top)}, argb);
    // Strips are clamped to the rectangle. The top and bottom strips span the full width, and the
    // side strips fill only the height between them, so corners are not blended twice. For
    // example, rect 0,0,100,50 with all sides 2 gives top y 0..2, bottom y 48..50, and left x 0..2
    // over y 2..48. A side of width 0 gives an empty strip that DrawColor skips.
    DrawColor(dc, {rect.left, std::max(rect.top, rect.bottom - sides.bottom), rect.right, rect.bottom}, argb);
    DrawColor(dc,
              {rect.left, rect.top + sides.top, std::min(rect.right, rect.left + sides.left),
               rect.bottom - sides.bottom},
              argb);
    DrawColor(dc,
              {std::max(rect.left, rect.right - sides.right), rect.top + sides.top, rect.right,
               rect.bottom - sides.bottom},
              argb);
}

void CSkinRender::DrawText(HDC dc, const UiRect& rect, std::wstring_view text, uint32_t argb, HFONT font,
                           UINT format) {
    if (text.empty() || rect.IsEmpty())
        return;
    // DrawTextW takes an int length, so text longer than INT_MAX characters is cut there.
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    SavedDcState saved(dc);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ToColorRef(argb));
    SelectedObject selected(dc, font);
    RECT area = ToRect(rect.left, rect.top, rect.right, rect.bottom);
    // DT_NOPREFIX shows "&" as written instead of underlining the next character.
    format |= DT_NOPREFIX;
    // DrawTextW centres and bottom-aligns single lines only; measure multi-line text first.
    if (!(format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) {
        // The measuring pass uses the format without the vertical flags and adds DT_CALCRECT,
        // which only fills measured. For example, with a rect 100 high and text measured at 40,
        // DT_VCENTER moves top down 30, while DT_BOTTOM sets top to bottom - 40. Text at least as
        // tall as the rect keeps the original top.
        RECT measured = area;
        ::DrawTextW(dc, text.data(), length, &measured, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        if (height < rect.Height()) {
            if (format & DT_VCENTER)
                area.top += (rect.Height() - height) / 2;
            else
                area.top = area.bottom - height;
        }
        // The vertical flags are removed because the adjusted top already places the text.
        format &= ~(DT_VCENTER | DT_BOTTOM);
    }
    ::DrawTextW(dc, text.data(), length, &area, format);
}

void CSkinRender::ClipToRoundRect(HDC dc, const UiRect& rect, UiSize round) {
    // Clip regions are in device units, while rect is in the DC's logical units, so the corners
    // are converted first.
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ::LPtoDP(dc, corners, 2);
    // CreateRoundRectRgn leaves out the right and bottom edges, so one is added to cover the whole
    // rectangle.
    UniqueRegion region(::CreateRoundRectRgn(corners[0].x, corners[0].y, corners[1].x + 1, corners[1].y + 1,
                                             round.cx, round.cy));
    // RGN_AND narrows the existing clip. If the region cannot be made, the clip stays as it was.
    if (region)
        ::ExtSelectClipRgn(dc, region.get(), RGN_AND);
}

}  // namespace DuiLib
