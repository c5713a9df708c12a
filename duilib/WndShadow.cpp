/*
 * Gives a parent window a drop shadow drawn in a separate layered, click-through popup that the
 * parent owns. Process-wide state holds the UpdateLayeredWindow routine looked up at run time, the
 * module used for the shadow class and a table from parent handle to shadow. Initialize must run
 * first: without the routine, Create and Update do nothing. Create subclasses the parent with
 * ParentProcedure, which lets OnParentMessage follow moves, sizes, show and hide, activation and
 * destruction before the parent's previous procedure runs. Update paints either an image or
 * computed pixels into a DIB and pushes it with per-pixel alpha, while status_ bits record whether
 * the shadow is enabled, whether the parent is visible and whether the shadow is shown.
 */
#include "duilib/WndShadow.h"

#include <algorithm>
#include <map>
#include <vector>

#include "duilib/GdiObjects.h"
#include "duilib/ImageAttribute.h"
#include "duilib/SkinRender.h"

namespace DuiLib {

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                            DWORD);

// initializeCalled makes Initialize one-shot: a second call returns false even when the first one
// succeeded.
struct ShadowProcess {
    bool initializeCalled = false;
    UpdateLayeredWindowFn updateLayeredWindow = nullptr;
    HINSTANCE module = nullptr;
    std::map<HWND, CWndShadow*> shadows;  // parent window -> its shadow
};

// Function-local static, built on first use and shared by every shadow.
ShadowProcess& Process() {
    static ShadowProcess process;
    return process;
}

// The routine exists from Windows 2000 on; looked up so that an older system simply has no
// shadows. user32 is loaded by the time anyone asks (it is delay-loaded from System32 by the
// first call into it, which GetDesktopWindow makes sure of), so it is never loaded by name here.
UpdateLayeredWindowFn FindUpdateLayeredWindow() {
    ::GetDesktopWindow();
    // A null module means no routine, and then no shadows at all.
    HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
    if (!user32)
        return nullptr;
    return reinterpret_cast<UpdateLayeredWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "UpdateLayeredWindow")));
}

// First and last inside pixel of every row of the parent's window region. A window without
// a region of its own is its whole rectangle.
std::vector<ShadowSpan> ParentRows(HWND parent, int width, int height) {
    // Each row defaults to the full span [0, width). Example: width 100 with inside pixels 3..96
    // gives {3, 97}. Only the outermost inside pixels count, so holes in the middle of a row are
    // ignored.
    std::vector<ShadowSpan> rows(static_cast<std::size_t>(height), ShadowSpan{0, width});
    UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (!region || ::GetWindowRgn(parent, region.get()) == ERROR)
        return rows;
    for (int y = 0; y < height; ++y) {
        int start = 0;
        while (start < width && !::PtInRegion(region.get(), start, y))
            ++start;
        if (start == width) {
            // An empty row gets a start past its end.
            rows[y] = ShadowSpan{width, 0};
            continue;
        }
        int last = width - 1;
        while (last > start && !::PtInRegion(region.get(), last, y))
            --last;
        rows[y] = ShadowSpan{start, last + 1};
    }
    return rows;
}

}  // namespace

CWndShadow::CWndShadow() = default;

// Unhook runs first, so the parent has its own procedure back before the shadow window goes.
CWndShadow::~CWndShadow() {
    Unhook();
    if (window_ && ::IsWindow(window_)) {
        // Destroyed here rather than by a posted close: no message loop may follow to handle it.
        ::DestroyWindow(window_);
    }
    window_ = nullptr;
}

// Only the table entry that points at this shadow is removed. The parent's procedure is put back
// only while ParentProcedure is still installed, so a procedure installed later on top of it is
// not overwritten.
void CWndShadow::Unhook() {
    if (!parent_)
        return;
    auto& shadows = Process().shadows;
    const auto found = shadows.find(parent_);
    if (found != shadows.end() && found->second == this) {
        shadows.erase(found);
        // The parent outlives its shadow: give it back its own procedure.
        if (::IsWindow(parent_) && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(parent_, GWLP_WNDPROC)) ==
                                       &CWndShadow::ParentProcedure)
            ::SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProcedure_));
    }
    parent_ = nullptr;
}

// A registration failure clears the routine, so IsAvailable answers false and Create does nothing.
bool CWndShadow::Initialize(HINSTANCE module) {
    ShadowProcess& process = Process();
    if (process.initializeCalled)
        return false;
    process.initializeCalled = true;
    process.updateLayeredWindow = FindUpdateLayeredWindow();
    if (!process.updateLayeredWindow)
        return false;
    process.module = module;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CWndShadow::ShadowProcedure;
    windowClass.hInstance = module;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = kClassName;
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        process.updateLayeredWindow = nullptr;
        return false;
    }
    return true;
}

bool CWndShadow::IsAvailable() {
    return Process().updateLayeredWindow != nullptr;
}

LRESULT CALLBACK CWndShadow::ShadowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A click that falls on the shadow must not take the activation from its parent.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Returns silently without the routine, without a parent or when a shadow window already exists. A
// second shadow for the same parent replaces the first one in the table. WS_EX_TRANSPARENT lets
// the mouse pass through to what lies below.
void CWndShadow::Create(HWND parent) {
    ShadowProcess& process = Process();
    if (!process.updateLayeredWindow || !parent || window_)
        return;
    process.shadows[parent] = this;
    parent_ = parent;
    window_ = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kClassName, nullptr, WS_POPUPWINDOW,
                                CW_USEDEFAULT, 0, 0, 0, parent, nullptr, process.module, nullptr);
    // A hidden parent leaves only kEnabled set. A maximized or minimized parent counts as visible
    // but gets no shadow shown; otherwise the shadow is shown and drawn at once.
    if (!::IsWindowVisible(parent)) {
        status_ = kEnabled;
    } else if (::IsZoomed(parent) || ::IsIconic(parent)) {
        status_ = kEnabled | kParentVisible;
    } else {
        status_ = kEnabled | kParentVisible | kShown;
        ShowWithoutActivating();
        Update(parent);
    }
    // The previous procedure is saved before the swap, because ParentProcedure forwards every
    // message to it.
    previousProcedure_ = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(parent, GWLP_WNDPROC));
    ::SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::ParentProcedure));
}

// The shadow reacts first; the parent's own procedure always sees the message afterwards.
LRESULT CALLBACK CWndShadow::ParentProcedure(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& shadows = Process().shadows;
    const auto found = shadows.find(parent);
    if (found == shadows.end())
        return ::DefWindowProcW(parent, message, wParam, lParam);
    CWndShadow* shadow = found->second;
    // Taken first: the last message removes the table entry.
    const WNDPROC previous = shadow->previousProcedure_;
    shadow->OnParentMessage(parent, message, wParam, lParam);
    return ::CallWindowProcW(previous, parent, message, wParam, lParam);
}

void CWndShadow::OnParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            // The shadow window is destroyed while its owner still exists.
            if (window_)
                ::DestroyWindow(window_);
            window_ = nullptr;
            break;
        case WM_MOVE:
            // A move only shifts the shadow; its size and picture stay as they are.
            if (status_ & kShown) {
                RECT rect{};
                ::GetWindowRect(parent, &rect);
                const POINT origin = ShadowOrigin(rect);
                ::SetWindowPos(window_, nullptr, origin.x, origin.y, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            break;
        case WM_SIZE:
            OnParentSize(parent, wParam, lParam);
            break;
        case WM_ACTIVATE:
        case WM_EXITSIZEMOVE:
            if (status_ & kShown)
                Update(parent);
            break;
        case WM_PAINT:
            // Runs the redraw deferred by a size change or a show.
            if (updatePending_) {
                Update(parent);
                updatePending_ = false;
            }
            break;
        case WM_SHOWWINDOW:
            OnParentShow(wParam != 0);
            break;
        case WM_NCDESTROY:
            // The table entry goes at the parent's last message; the procedure is not restored
            // because the window is ending.
            Process().shadows.erase(parent);
            parent_ = nullptr;
            break;
        default:
            break;
    }
}

void CWndShadow::OnParentSize(HWND parent, WPARAM wParam, LPARAM lParam) {
    if (!(status_ & kEnabled))
        return;
    // Maximized and minimized parents have no shadow.
    if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
        ::ShowWindow(window_, SW_HIDE);
        status_ &= static_cast<uint8_t>(~kShown);
    } else if (status_ & kParentVisible) {
        // A shrinking parent will not repaint, a growing one will: the bigger picture waits
        // for that paint.
        const bool notLarger =
            LOWORD(lParam) <= LOWORD(lastParentSize_) && HIWORD(lParam) <= HIWORD(lastParentSize_);
        if (notLarger)
            Update(parent);
        else
            updatePending_ = true;
        if (!(status_ & kShown)) {
            ShowWithoutActivating();
            status_ |= kShown;
        }
    }
    // Stored in every enabled case, even while the parent is hidden, so the next comparison uses
    // the latest size.
    lastParentSize_ = lParam;
}

void CWndShadow::OnParentShow(bool show) {
    if (!(status_ & kEnabled))
        return;
    // Hiding clears kParentVisible too, so a later show counts as a fresh appearance.
    if (!show) {
        ::ShowWindow(window_, SW_HIDE);
        status_ &= static_cast<uint8_t>(~(kShown | kParentVisible));
        return;
    }
    // Only a parent that was hidden is handled; the drawing itself waits for its next WM_PAINT.
    if (!(status_ & kParentVisible)) {
        updatePending_ = true;
        ShowWithoutActivating();
        status_ |= kShown | kParentVisible;
    }
}

void CWndShadow::ShowWithoutActivating() {
    if (window_)
        ::ShowWindow(window_, SW_SHOWNOACTIVATE);
}

// With an image, the shadow reaches beyond the parent by the scaled corners. Without one, the
// origin is the offset minus the size. Example: parent left 100, xOffset 2, size 5 gives 97.
POINT CWndShadow::ShadowOrigin(const RECT& parentRect) const {
    if (image_) {
        const UiRect reach = imageScale_.Rect(imageCorners_);
        return POINT{parentRect.left - reach.left, parentRect.top - reach.top};
    }
    return POINT{parentRect.left + settings_.xOffset - settings_.size,
                 parentRect.top + settings_.yOffset - settings_.size};
}

void CWndShadow::Update(HWND parent) {
    const UpdateLayeredWindowFn updateLayeredWindow = Process().updateLayeredWindow;
    if (!window_ || !::IsWindow(window_) || !updateLayeredWindow)
        return;
    RECT rect{};
    ::GetWindowRect(parent, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int shadowWidth = ShadowExtent(width, settings_);
    int shadowHeight = ShadowExtent(height, settings_);
    // Example: a parent 400 wide with scaled corners of 10 on the left and 12 on the right gives
    // 422.
    if (image_) {
        const UiRect reach = imageScale_.Rect(imageCorners_);
        shadowWidth = width + reach.left + reach.right;
        shadowHeight = height + reach.top + reach.bottom;
    }
    DibSection dib;
    if (shadowWidth <= 0 || shadowHeight <= 0 || shadowWidth > kShadowMaxSide ||
        shadowHeight > kShadowMaxSide || !CreateDibSection(shadowWidth, shadowHeight, dib)) {
        // Nothing to show around a parent this small (or this large).
        ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        return;
    }
    // Starts fully transparent; if ComputeShadowPixels fails, the shadow stays invisible.
    std::fill(dib.pixels, dib.pixels + static_cast<std::size_t>(shadowWidth) * shadowHeight, 0u);
    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc)
        return;
    SelectedObject selected(dc.get(), dib.bitmap.get());
    if (image_) {
        ImageAttribute attr;
        attr.corner = UiRect{
            imageCorners_.left + imageHoleOffset_.left, imageCorners_.top + imageHoleOffset_.top,
            imageCorners_.right + imageHoleOffset_.right, imageCorners_.bottom + imageHoleOffset_.bottom};
        attr.hole = true;
        const UiRect whole{0, 0, shadowWidth, shadowHeight};
        // GdiFlush makes the batched GDI drawing reach the DIB memory before UpdateLayeredWindow
        // reads it.
        CSkinRender::DrawImage(dc.get(), *image_, whole, whole, attr, imageScale_);
        ::GdiFlush();
    } else {
        ShadowBitmap bitmap;
        if (ComputeShadowPixels(width, height, ParentRows(parent, width, height), settings_, bitmap))
            std::copy(bitmap.pixels.begin(), bitmap.pixels.end(), dib.pixels);
    }
    POINT origin = ShadowOrigin(rect);
    SIZE size{shadowWidth, shadowHeight};
    ::MoveWindow(window_, origin.x, origin.y, shadowWidth, shadowHeight, FALSE);
    POINT source{0, 0};
    // A constant alpha of 255 with AC_SRC_ALPHA leaves the per-pixel alpha of the DIB as the only
    // transparency.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    updateLayeredWindow(window_, nullptr, &origin, &size, dc.get(), &source, 0, &blend, ULW_ALPHA);
}

// While hidden, new settings are only stored; the next Update uses them.
void CWndShadow::RedrawIfShown() {
    if ((status_ & kShown) && parent_)
        Update(parent_);
}

bool CWndShadow::SetSize(int size) {
    // An invalid value is rejected and the old setting stays.
    if (!IsValidShadowSize(size))
        return false;
    settings_.size = size;
    RedrawIfShown();
    return true;
}

bool CWndShadow::SetSharpness(int sharpness) {
    if (!IsValidShadowSharpness(sharpness))
        return false;
    settings_.sharpness = sharpness;
    RedrawIfShown();
    return true;
}

bool CWndShadow::SetDarkness(int darkness) {
    if (!IsValidShadowDarkness(darkness))
        return false;
    settings_.darkness = darkness;
    RedrawIfShown();
    return true;
}

bool CWndShadow::SetPosition(int x, int y) {
    if (!IsValidShadowOffset(x) || !IsValidShadowOffset(y))
        return false;
    settings_.xOffset = x;
    settings_.yOffset = y;
    RedrawIfShown();
    return true;
}

// Any color is accepted.
bool CWndShadow::SetColor(uint32_t color) {
    settings_.color = color;
    RedrawIfShown();
    return true;
}

bool CWndShadow::SetImage(std::wstring_view image, const UiRect& corners, const UiRect& holeOffset,
                          const DpiScale& scale) {
    // A failed load keeps the previous image, corners and scale.
    std::unique_ptr<SkinImage> loaded = CSkinRender::LoadImage(ParseImageAttribute(image), scale);
    if (!loaded)
        return false;
    image_ = std::move(loaded);
    imageCorners_ = corners;
    imageHoleOffset_ = holeOffset;
    imageScale_ = scale;
    RedrawIfShown();
    return true;
}

}  // namespace DuiLib
