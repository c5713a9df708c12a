/*
 * A button whose background plays a sequence of frames, with its settings filled from skin
 * attributes and driven by a window timer. ApplyAttribute routes the sequence attributes into
 * settings_ and leaves every other attribute to CButtonUI. SetManager starts the timer once, when
 * the button first sits in a window tree and autostart is set. DoEvent passes each timer event to
 * TickSequence after the base button has handled it. CopyAlphaChannel is a separate static helper
 * that works on two bitmaps.
 */
#include "ui/SequenceButtonUI.h"

#include <vector>

#include "duilib/GdiObjects.h"
#include "duilib/SkinManagerUI.h"
#include "ui/SequencePlayback.h"

namespace DuiLib {

namespace {

// A bitmap's pixels as 32-bit values, row after row from the top, width times height of them.
struct BitmapPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
};

// The negative height asks GDI for rows from the top down, so index y*width+x is row y from the
// top. With 32 bits and BI_RGB, each pixel fills one uint32_t.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Fails on a null handle, a failed GetObjectW or an empty bitmap. Otherwise it succeeds only if
// GetDIBits returns every row: a 40x20 bitmap fills 800 values and must report 20 rows.
bool ReadPixels(HDC dc, HBITMAP bitmap, BitmapPixels& pixels) {
    BITMAP header{};
    if (!bitmap || ::GetObjectW(bitmap, sizeof(header), &header) != sizeof(header) || header.bmWidth <= 0 ||
        header.bmHeight <= 0)
        return false;
    pixels.width = header.bmWidth;
    pixels.height = header.bmHeight;
    // Widening to size_t before the multiplication keeps a large width times height from
    // overflowing int.
    pixels.data.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
    BITMAPINFO info = TopDown32(pixels.width, pixels.height);
    return ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(pixels.height), pixels.data.data(), &info,
                       DIB_RGB_COLORS) == pixels.height;
}

}  // namespace

// sequencebkimage goes through the virtual SetSequenceImage, so an override sees it. Names that
// neither this nor ApplySequenceAttribute takes fall through to the base button.
void CSequenceButtonUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"sequencebkimage")
        SetSequenceImage(value);
    else if (!ApplySequenceAttribute(settings_, name, value))
        CButtonUI::ApplyAttribute(name, value);
}

void CSequenceButtonUI::SetManager(CSkinManagerUI* manager, CControlUI* parent) {
    CButtonUI::SetManager(manager, parent);
    // initialised_ makes the autostart happen at most once, even when the manager is set again. A
    // button not yet in a window tree waits for a later call.
    if (initialised_ || !IsInWindowTree(*this))
        return;
    initialised_ = true;
    if (settings_.autostart)
        StartSequenceTimer(*this, settings_);
}

void CSequenceButtonUI::DoEvent(ControlEvent& event) {
    // The base handles the event first; every timer event then also reaches TickSequence, whatever
    // its key.
    CButtonUI::DoEvent(event);
    if (event.type == ControlEventType::Timer)
        TickSequence(*this, settings_);
}

void CSequenceButtonUI::SetSequenceImage(std::wstring_view pattern) {
    SetSequencePattern(settings_, pattern);
}

const std::wstring& CSequenceButtonUI::GetSequenceImage() const {
    return settings_.image;
}

void CSequenceButtonUI::SetFrameCount(uint32_t count) {
    settings_.count = count;
}

uint32_t CSequenceButtonUI::GetFrameCount() const {
    return settings_.count;
}

void CSequenceButtonUI::SetSpan(int milliseconds) {
    settings_.span = milliseconds;
}

int CSequenceButtonUI::GetSpan() const {
    return settings_.span;
}

void CSequenceButtonUI::SetSecondImage(std::wstring_view image) {
    secondImage_.assign(image);
}

const std::wstring& CSequenceButtonUI::GetSecondImage() const {
    return secondImage_;
}

const std::wstring& CSequenceButtonUI::GetThirdImage() const {
    return thirdImage_;
}

void CSequenceButtonUI::SetThirdImage(std::wstring_view image) {
    thirdImage_.assign(image);
}

const UiRect& CSequenceButtonUI::GetExtraTextPadding() const {
    return extraTextPadding_;
}

void CSequenceButtonUI::SetExtraTextPadding(const UiRect& padding) {
    extraTextPadding_ = padding;
}

bool CSequenceButtonUI::CopyAlphaChannel(HBITMAP source, HBITMAP target) {
    // One memory DC serves both reads and the write-back; it is released when dc goes out of
    // scope.
    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    BitmapPixels from;
    BitmapPixels to;
    // Unequal sizes fail before anything is written, so target stays as it was.
    if (!dc || !ReadPixels(dc.get(), source, from) || !ReadPixels(dc.get(), target, to) ||
        from.width != to.width || from.height != to.height)
        return false;
    // This keeps target's low 24 colour bits and takes the top byte from source. For example,
    // target 0x00112233 with source 0x80FFFFFF gives 0x80112233.
    for (std::size_t i = 0; i < to.data.size(); ++i)
        to.data[i] = (to.data[i] & 0x00FFFFFFu) | (from.data[i] & 0xFF000000u);
    BITMAPINFO info = TopDown32(to.width, to.height);
    // Success means SetDIBits wrote back every row.
    return ::SetDIBits(dc.get(), target, 0, static_cast<UINT>(to.height), to.data.data(), &info,
                       DIB_RGB_COLORS) == to.height;
}

void CSequenceButtonUI::Play() {
    PlaySequence(*this, settings_);
}

void CSequenceButtonUI::Stop() {
    StopSequenceTimer(*this);
}

}  // namespace DuiLib
