/*
 * A frameless skinned window base. OnCreate strips the caption, initialises the manager, makes the
 * skin archive or folder available, builds the description into a control tree and attaches it to
 * the manager. OnWindowMessage gives each message first to its virtual On* handler, then to
 * OnCustomMessage, then to the manager once it has a paint window, and finally to the default
 * procedure. The non-client handlers make the client area cover the whole window; hit testing
 * derives borders and caption from the manager's DPI-scaled size box and caption rectangle. Size
 * and DPI changes reshape the rounded region, and clicks on named buttons close, minimise,
 * maximise or restore.
 */
#include "duilib/WindowImplBase.h"

#include <cwctype>
#include <vector>

#include "utils/Log.h"
#include "utils/StringUtils.h"

namespace DuiLib {

namespace {

// Windows 8.1 and later send it; older headers do not name it.
constexpr UINT kDpiChangedMessage = 0x02E0;

// Casting to short keeps the sign for monitors left of or above the primary one. For example, a
// low word of 0xFFF6 gives x = -10.
POINT PointFromLParam(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

using Utils::EqualsNoCase;

// Pressing on these starts their own action, so the caption band leaves them to the controls.
bool IsClickableInCaption(const CControlUI& control) {
    // Class names are compared without regard to letter case.
    const std::wstring_view name = control.GetClass();
    return EqualsNoCase(name, L"Button") || EqualsNoCase(name, L"Option") || EqualsNoCase(name, L"Text");
}

// The module's folder with its trailing backslash; empty when the name cannot be read.
std::wstring ModuleFolder(HMODULE module) {
    // GetModuleFileNameW returns the full buffer size when it truncates, so the buffer doubles and
    // the call is retried. The sizes go 260, 520 and so on up to 33280, after which a
    // still-truncated name gives an empty result.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            const std::wstring path(buffer.data(), length);
            const std::size_t slash = path.rfind(L'\\');
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// With relativeToMonitor, the work area is shifted to the monitor's origin. A monitor at (1920,0)
// with work area (1920,0,3840,1040) gives (0,0,1920,1040).
RECT WorkAreaOfMonitor(HMONITOR monitor, bool relativeToMonitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(monitor, &info);
    RECT work = info.rcWork;
    if (relativeToMonitor)
        ::OffsetRect(&work, -info.rcMonitor.left, -info.rcMonitor.top);
    return work;
}

}  // namespace

// Clicks sent by the controls reach OnClick through this handler, and HandleNotify dispatches to
// it.
WindowImplBase::WindowImplBase() {
    AddNotifyHandler(L"click", [this](SkinNotify& notify) { OnClick(notify); });
}

WindowImplBase::~WindowImplBase() {
    // While the manager and the handlers of this level still exist.
    DestroyWindowNow();
}

void WindowImplBase::HandleNotify(SkinNotify& notify) {
    LoopDispatch(notify);
}

// Runs as the manager's pre-message filter, registered in OnCreate. Only key-down is looked at,
// and only Escape is consumed; every other key leaves handled false.
LRESULT WindowImplBase::MessageHandler(UINT message, WPARAM wParam, LPARAM /*lParam*/, bool& handled) {
    if (message == WM_KEYDOWN)
        return ResponseDefaultKeyEvent(wParam, handled);
    return 0;
}

std::unique_ptr<CControlUI> WindowImplBase::CreateCustomControl(std::wstring_view /*className*/) {
    return nullptr;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM key, bool& handled) {
    if (key == VK_ESCAPE) {
        Close(1);
        handled = true;
    }
    return 0;
}

// Acts purely on the sender's name. "closebtn" closes with the same code 1 that Escape uses; the
// other names go through WM_SYSCOMMAND, so OnSysCommand keeps maxbtn and restorebtn in step.
void WindowImplBase::OnClick(SkinNotify& notify) {
    if (!notify.sender)
        return;
    const std::wstring& name = notify.sender->GetName();
    if (name == L"closebtn")
        Close(1);
    else if (name == L"minbtn")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"maxbtn")
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == L"restorebtn")
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

// The switch only routes messages; a handler that leaves handled false passes the message on down
// the chain.
LRESULT WindowImplBase::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT result = 0;
    switch (message) {
        case WM_CREATE:
            result = OnCreate(wParam, lParam, handled);
            break;
        case WM_CLOSE:
            result = OnClose(wParam, lParam, handled);
            break;
        case WM_DESTROY:
            result = OnDestroy(wParam, lParam, handled);
            break;
        case WM_NCACTIVATE:
            result = OnNcActivate(wParam, lParam, handled);
            break;
        case WM_NCCALCSIZE:
            result = OnNcCalcSize(wParam, lParam, handled);
            break;
        case WM_NCPAINT:
            result = OnNcPaint(wParam, lParam, handled);
            break;
        case WM_NCHITTEST:
            result = OnNcHitTest(wParam, lParam, handled);
            break;
        case WM_GETMINMAXINFO:
            result = OnGetMinMaxInfo(wParam, lParam, handled);
            break;
        case WM_MOUSEWHEEL:
            result = OnMouseWheel(wParam, lParam, handled);
            break;
        case WM_MOUSEHOVER:
            result = OnMouseHover(wParam, lParam, handled);
            break;
        case WM_SIZE:
            result = OnSize(wParam, lParam, handled);
            break;
        case WM_CHAR:
            result = OnChar(wParam, lParam, handled);
            break;
        case WM_SYSCOMMAND:
            result = OnSysCommand(wParam, lParam, handled);
            break;
        case WM_KEYDOWN:
            result = OnKeyDown(wParam, lParam, handled);
            break;
        case WM_KILLFOCUS:
            result = OnKillFocus(wParam, lParam, handled);
            break;
        case WM_SETFOCUS:
            result = OnSetFocus(wParam, lParam, handled);
            break;
        case WM_LBUTTONDOWN:
            result = OnLButtonDown(wParam, lParam, handled);
            break;
        case WM_LBUTTONUP:
            result = OnLButtonUp(wParam, lParam, handled);
            break;
        case WM_MOUSEMOVE:
            result = OnMouseMove(wParam, lParam, handled);
            break;
        case kDpiChangedMessage:
            result = OnDpiChangedMessage(wParam, lParam, handled);
            break;
        default:
            break;
    }
    if (handled)
        return result;
    result = OnCustomMessage(message, wParam, lParam, handled);
    if (handled)
        return result;
    // The paint window exists only after manager_.Init in OnCreate, so messages arriving earlier
    // skip the manager.
    if (manager_.GetPaintWindow() && manager_.MessageHandler(message, wParam, lParam, result))
        return result;
    return DefaultProcedure(message, wParam, lParam);
}

// Undoes the filter and notifier registrations made in OnCreate.
void WindowImplBase::OnFinalMessage(HWND /*window*/) {
    manager_.RemovePreMessageFilter(this);
    manager_.RemoveNotifier(this);
}

LRESULT WindowImplBase::OnCreate(WPARAM /*wParam*/, LPARAM /*lParam*/, bool& handled) {
    handled = true;
    HWND window = GetHWND();
    // Without the caption bits and with a zero-sized non-client area the client area is the
    // whole window; SWP_FRAMECHANGED makes the system recalculate that now.
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_CAPTION);
    ::SetWindowLongPtrW(window, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    RECT client{};
    ::GetClientRect(window, &client);
    ::SetWindowPos(window, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The manager must know the window before it filters messages and before the builder creates
    // controls into it.
    manager_.Init(window);
    manager_.AddPreMessageFilter(this);
    if (!PrepareSkinResources())
        return 0;  // no skin archive in this program: the window stays empty

    // A description that fails to build ends the process with kLoadFailedExitCode after the
    // message box, so the code below always has a root.
    CSkinBuilder builder;
    std::unique_ptr<CControlUI> root = builder.Create(GetSkinFile(), this, &manager_);
    if (!root) {
        UTILS_LOG_LINE(L"cannot build %s: %s", GetSkinFile().c_str(), builder.GetLastErrorMessage().c_str());
        ::MessageBoxW(nullptr, kLoadFailedText, kLoadFailedTitle, MB_OK | MB_ICONERROR);
        ::ExitProcess(kLoadFailedExitCode);
    }
    // The manager takes ownership of the tree. OnInitWindow runs only after the tree is attached,
    // the notifier is added and the region is shaped.
    manager_.AttachDialog(std::move(root));
    manager_.AddNotifier(this);
    // The description sets the size before "roundcorner" is read, so the size message of that
    // resize came too early to shape the window.
    UpdateRoundRegion();
    OnInitWindow();
    return 0;
}

// Uses the configured resource module, or the executable when none is set. The resource folder is
// set only when empty, to the module's folder followed by GetSkinFolder(). Only the archive kind
// can return false.
bool WindowImplBase::PrepareSkinResources() {
    HMODULE module = CSkinManagerUI::GetResourceModule();
    if (!module)
        module = ::GetModuleHandleW(nullptr);
    if (CSkinManagerUI::GetResourceFolder().empty())
        CSkinManagerUI::SetResourceFolder(ModuleFolder(module) + GetSkinFolder());
    switch (GetResourceKind()) {
        case kSkinResourceArchive:
            return OpenEmbeddedArchive(module);
        case kSkinResourceFolder:
            return true;
        default:
            // Archive files on disk and descriptions in "xml" resources are not offered; the
            // description then cannot be found.
            return true;
    }
}

bool WindowImplBase::OpenEmbeddedArchive(HMODULE module) {
    // An archive that does not open leaves every lookup failing, which the builder reports.
    return CSkinManagerUI::SetArchiveResource(module, GetResourceId());
}

LRESULT WindowImplBase::OnClose(WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnDestroy(WPARAM, LPARAM, bool&) {
    return 0;
}

// While minimised, the message falls through to the manager and the default procedure. For a
// nonzero wParam the system ignores the return value.
LRESULT WindowImplBase::OnNcActivate(WPARAM wParam, LPARAM, bool& handled) {
    if (::IsIconic(GetHWND()))
        return 0;
    handled = true;
    // No frame to draw; TRUE lets the activation change go ahead.
    return wParam == 0 ? TRUE : FALSE;
}

// Returning 0 with the proposed rectangle unchanged makes the client area equal the window. When
// maximised, the client rectangle is cut to the work area's size from its own top-left, e.g. a
// 1920x1040 work area gives right = left+1920.
LRESULT WindowImplBase::OnNcCalcSize(WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    RECT* rect =
        wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (::IsZoomed(GetHWND())) {
        const RECT work = WorkAreaOfMonitor(::MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST), true);
        rect->right = rect->left + (work.right - work.left);
        rect->bottom = rect->top + (work.bottom - work.top);
        return WVR_REDRAW;
    }
    return 0;
}

LRESULT WindowImplBase::OnNcPaint(WPARAM, LPARAM, bool& handled) {
    handled = true;
    return 0;
}

// lParam holds screen coordinates; HitTest works in client coordinates.
LRESULT WindowImplBase::OnNcHitTest(WPARAM, LPARAM lParam, bool& handled) {
    handled = true;
    POINT point = PointFromLParam(lParam);
    ::ScreenToClient(GetHWND(), &point);
    return HitTest(point);
}

// Border hits are checked only when not maximised, with corners first and top before bottom, so a
// point inside both top and bottom bands counts as top. Caption left and right are insets from the
// client edges, while top and bottom are measured from the client top. With an 800-wide client and
// a caption of 0,0,100,30, points with x<700 and y<30 drag the window unless no control is there
// or the control there is clickable.
LRESULT WindowImplBase::HitTest(POINT point) const {
    HWND window = GetHWND();
    RECT client{};
    ::GetClientRect(window, &client);
    if (!::IsZoomed(window)) {
        const UiRect box = manager_.GetDpiScale().Rect(manager_.GetSizeBox());
        const bool left = point.x < client.left + box.left;
        const bool right = point.x >= client.right - box.right;
        const bool top = point.y < client.top + box.top;
        const bool bottom = point.y >= client.bottom - box.bottom;
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (top)
            return HTTOP;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (bottom)
            return HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    const UiRect caption = manager_.GetDpiScale().Rect(manager_.GetCaptionRect());
    if (point.x >= client.left + caption.left && point.x < client.right - caption.right &&
        point.y >= caption.top && point.y < caption.bottom) {
        const CControlUI* control = manager_.FindControl(point);
        if (control && !IsClickableInCaption(*control))
            return HTCAPTION;
    }
    return HTCLIENT;
}

// Maximising fills the monitor's work area rather than the whole screen. The minimum tracking size
// is set only when at least one scaled dimension is positive.
LRESULT WindowImplBase::OnGetMinMaxInfo(WPARAM, LPARAM lParam, bool& handled) {
    handled = true;
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const RECT work = WorkAreaOfMonitor(::MonitorFromWindow(GetHWND(), MONITOR_DEFAULTTONEAREST), true);
    info->ptMaxPosition = POINT{work.left, work.top};
    info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
    const UiSize minimum = manager_.GetDpiScale().Size(manager_.GetMinInfo());
    if (minimum.cx > 0 || minimum.cy > 0)
        info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
    return 0;
}

LRESULT WindowImplBase::OnMouseWheel(WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnMouseHover(WPARAM, LPARAM, bool&) {
    return 0;
}

// handled stays false, so the message continues to the manager.
LRESULT WindowImplBase::OnSize(WPARAM wParam, LPARAM, bool&) {
    // Not handled: the manager lays the controls out again.
    if (wParam != SIZE_MINIMIZED)
        UpdateRoundRegion();
    return 0;
}

// Does nothing for a 0x0 corner, leaving any region already set. The region starts at the window's
// own origin and is one pixel wider and taller than the window rectangle.
void WindowImplBase::UpdateRoundRegion() {
    HWND window = GetHWND();
    const UiSize round = manager_.GetDpiScale().Size(manager_.GetRoundCorner());
    if (!window || ::IsIconic(window) || (round.cx == 0 && round.cy == 0))
        return;
    RECT rect{};
    ::GetWindowRect(window, &rect);
    HRGN region = ::CreateRoundRectRgn(0, 0, rect.right - rect.left + 1, rect.bottom - rect.top + 1, round.cx,
                                       round.cy);
    // The window owns the region once it is set.
    if (region && !::SetWindowRgn(window, region, TRUE))
        ::DeleteObject(region);
}

// The new DPI is set before resizing, so the layout triggered by SetWindowPos and the region both
// use the new scale. OnDpiChanged comes last. The DPI is read from the high word of wParam.
LRESULT WindowImplBase::OnDpiChangedMessage(WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    manager_.SetDpi(HIWORD(wParam));
    // The suggested rectangle keeps the window where the user sees it on the new monitor.
    if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
        ::SetWindowPos(GetHWND(), nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UpdateRoundRegion();
    OnDpiChanged();
    return 0;
}

LRESULT WindowImplBase::OnChar(WPARAM, LPARAM, bool&) {
    return 0;
}

// The low four bits of wParam are masked off before comparing. SC_CLOSE is turned into WM_CLOSE
// and never reaches the default procedure. For other commands, the zoom state before and after
// default processing decides whether the maximise and restore buttons are swapped, checked only
// while the window handle still exists.
LRESULT WindowImplBase::OnSysCommand(WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    const bool wasZoomed = ::IsZoomed(GetHWND()) != FALSE;
    const LRESULT result = DefaultProcedure(WM_SYSCOMMAND, wParam, lParam);
    if (GetHWND() && wasZoomed != (::IsZoomed(GetHWND()) != FALSE))
        SyncMaximizeButtons();
    return result;
}

// Exactly one of maxbtn and restorebtn is shown, matching the zoom state; a missing one is
// skipped.
void WindowImplBase::SyncMaximizeButtons() {
    const bool zoomed = ::IsZoomed(GetHWND()) != FALSE;
    if (CControlUI* maximize = manager_.FindControl(std::wstring_view(L"maxbtn")))
        maximize->SetVisible(!zoomed);
    if (CControlUI* restore = manager_.FindControl(std::wstring_view(L"restorebtn")))
        restore->SetVisible(zoomed);
}

LRESULT WindowImplBase::OnKeyDown(WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnKillFocus(WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnSetFocus(WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnLButtonDown(WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnLButtonUp(WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnMouseMove(WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnCustomMessage(UINT, WPARAM, LPARAM, bool&) {
    return 0;
}

// Reports the style without the caption bits, matching what OnCreate removes from the real window.
LONG_PTR WindowImplBase::GetStyle() const {
    return ::GetWindowLongPtrW(GetHWND(), GWL_STYLE) & ~static_cast<LONG_PTR>(WS_CAPTION);
}

}  // namespace DuiLib
