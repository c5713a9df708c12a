#pragma once
// Owning wrappers for GDI objects and scoped device-context state, so that every paint path
// releases what it created and leaves the DC as it found it, whatever branch it takes.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace DuiLib {

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const {
        if (object)
            ::DeleteObject(object);
    }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;
using UniquePen = std::unique_ptr<std::remove_pointer_t<HPEN>, GdiObjectDeleter>;
using UniqueRegion = std::unique_ptr<std::remove_pointer_t<HRGN>, GdiObjectDeleter>;

struct MemoryDcDeleter {
    void operator()(HDC dc) const {
        if (dc)
            ::DeleteDC(dc);
    }
};
using UniqueMemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, MemoryDcDeleter>;

// Selects an object into a DC for the life of the scope.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(object ? ::SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (previous_)
            ::SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Saves the whole DC state (clip region, colours, modes) and restores it at scope end.
class SavedDcState {
public:
    explicit SavedDcState(HDC dc) : dc_(dc), saved_(::SaveDC(dc)) {}
    ~SavedDcState() {
        if (saved_)
            ::RestoreDC(dc_, saved_);
    }
    SavedDcState(const SavedDcState&) = delete;
    SavedDcState& operator=(const SavedDcState&) = delete;

private:
    HDC dc_;
    int saved_;
};

// A 32-bit top-down DIB section with its pixel memory (0xAARRGGBB, blue lowest).
struct DibSection {
    UniqueBitmap bitmap;
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// False (and an empty section) for sizes of 0 or when GDI refuses.
inline bool CreateDibSection(int width, int height, DibSection& out) {
    out = DibSection{};
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            ::DeleteObject(bitmap);
        return false;
    }
    out.bitmap.reset(bitmap);
    out.pixels = static_cast<uint32_t*>(bits);
    out.width = width;
    out.height = height;
    return true;
}

inline RECT ToRect(int left, int top, int right, int bottom) {
    RECT rect{left, top, right, bottom};
    return rect;
}

}  // namespace DuiLib
