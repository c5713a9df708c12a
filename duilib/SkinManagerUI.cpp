/*
 * Ties one window to a tree of controls. It keeps the window's attributes from the description,
 * lays out and double-buffers painting, and routes mouse, keyboard, timer and command messages to
 * the hot, captured or focused control. Fonts, images and default attribute lists are looked up
 * first in the manager's own tables and then in process-wide shared tables; language texts and
 * resource settings exist only process-wide. Notifications go first to the sender's own handlers
 * and then to registered listeners, either at once or batched behind one posted message. Init must
 * be given the window before MessageHandler runs, because painting and capture act on it.
 */
#include "duilib/SkinManagerUI.h"

#include <windowsx.h>

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <utility>

#include "duilib/SkinRender.h"
#include "duilib/SkinValues.h"
#include "duilib/WindowDpi.h"
#include "utils/StringUtils.h"

namespace DuiLib {

namespace {

// Process-wide state: written by start-up and the first window on the UI thread, read
// afterwards; no locking (see the header).
struct ResourceSettings {
    // Null stands for the executable's own module, which GetResourceModule returns in its place.
    HMODULE module = nullptr;
    bool archive7z = false;
    std::wstring folder;
    // Set to kArchiveInMemory as soon as SetArchiveMemory runs, even when no archive opens.
    std::wstring archiveName;
    bool archiveKeptOpen = false;
    // Null when no archive is open; GetArchive hands out the raw pointer while this keeps
    // ownership.
    std::unique_ptr<CSkinArchive> archive;
};

ResourceSettings& Resources() {
    static ResourceSettings settings;
    return settings;
}

// The fallback tables every manager consults after its own. The transparent std::less<> lets
// string keys be looked up without building another std::wstring.
struct SharedTables {
    std::map<int, SkinFont> fonts;
    std::unique_ptr<SkinFont> defaultFont;
    std::map<std::wstring, std::unique_ptr<SkinImage>, std::less<>> images;
    std::map<std::wstring, std::wstring, std::less<>> defaults;
    std::map<int, std::wstring> texts;
};

SharedTables& Shared() {
    static SharedTables tables;
    return tables;
}

// SetArchiveMemory and SetArchiveResource compare archiveName with this to tell that the archive
// already came from memory.
constexpr wchar_t kArchiveInMemory[] = L"membuffer";

// The managers with a window, for the message loop's pre-translation (UI thread only).
std::vector<CSkinManagerUI*>& LiveManagers() {
    // Init adds a manager and the destructor removes it, so TranslateMessage sees only managers
    // that have been given a window and are not yet destroyed.
    static std::vector<CSkinManagerUI*> managers;
    return managers;
}

std::wstring ToLower(std::wstring_view text) {
    std::wstring lower(text);
    // Each character is lowered with the C library's current locale; attribute and class names are
    // keyed this way so that lookups ignore case.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    return lower;
}

// A copy of the system's default GUI font with the default character set, then the
// description's face, height and style.
std::unique_ptr<SkinFont> MakeFont(std::wstring_view face, int size, bool bold, bool underline, bool italic,
                                   const DpiScale& scale) {
    // Starting from the stock font means every field the description leaves unset keeps the
    // system's value.
    LOGFONTW logFont{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
    logFont.lfCharSet = DEFAULT_CHARSET;
    if (!face.empty()) {
        // Longer faces are cut at kMaxFaceLength characters and the terminator goes at that index,
        // so kMaxFaceLength must stay below the 32-element lfFaceName array.
        const std::size_t length = std::min<std::size_t>(face.size(), CSkinManagerUI::kMaxFaceLength);
        std::copy_n(face.data(), length, logFont.lfFaceName);
        logFont.lfFaceName[length] = L'\0';
    }
    // A negative height asks GDI for the character height rather than the cell height, in pixels
    // after the 96-DPI size is scaled for this window. For bold below, a system weight of 400 plus
    // 700 would be 1100 and is clamped to 1000.
    if (size > 0)
        logFont.lfHeight = -scale.Length(size);
    // Bold adds 700 to the system font's weight; GDI weights end at 1000.
    if (bold)
        logFont.lfWeight = std::min<LONG>(logFont.lfWeight + FW_BOLD, 1000);
    logFont.lfUnderline = underline ? TRUE : FALSE;
    logFont.lfItalic = italic ? TRUE : FALSE;
    HFONT font = ::CreateFontIndirectW(&logFont);
    if (!font)
        return nullptr;
    auto result = std::make_unique<SkinFont>();
    result->font.reset(font);
    // The face actually stored, after truncation, is kept together with the unscaled size, so that
    // the same font can be made again for another DPI.
    result->face.assign(logFont.lfFaceName);
    result->size = size;
    result->bold = bold;
    result->underline = underline;
    result->italic = italic;
    result->dpi = scale.Dpi();
    return result;
}

POINT PointFromLParam(LPARAM lParam) {
    // The macros keep the sign, so positions left of or above the client area, seen while the
    // mouse is captured, stay negative.
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

// ---------------------------------------------------------------- process-wide settings

void CSkinManagerUI::SetResourceModule(HMODULE module) {
    Resources().module = module;
}

HMODULE CSkinManagerUI::GetResourceModule() {
    return Resources().module ? Resources().module : ::GetModuleHandleW(nullptr);
}

void CSkinManagerUI::SetArchiveFormat7z(bool use7z) {
    Resources().archive7z = use7z;
}

bool CSkinManagerUI::IsArchiveFormat7z() {
    return Resources().archive7z;
}

void CSkinManagerUI::SetResourceFolder(std::wstring_view path) {
    std::wstring& folder = Resources().folder;
    // A backslash is appended unless the path is empty or already ends in a separator. Example:
    // "skins" becomes "skins\", while "skins/" and an empty path stay as they are.
    folder.assign(path);
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
}

const std::wstring& CSkinManagerUI::GetResourceFolder() {
    return Resources().folder;
}

bool CSkinManagerUI::SetArchiveMemory(const void* bytes, std::size_t size) {
    ResourceSettings& settings = Resources();
    // Once the archive came from memory, later calls neither close nor reopen it, whatever bytes
    // they pass; they only report whether it is open.
    if (settings.archiveName == kArchiveInMemory)
        return settings.archive != nullptr;
    if (settings.archive)
        settings.archive->Close();
    settings.archive.reset();
    // The name is recorded before the bytes are checked, so a call with no bytes also blocks later
    // memory archives and leaves none open.
    settings.archiveName = kArchiveInMemory;
    settings.archiveKeptOpen = true;
    if (bytes && size > 0)
        settings.archive = CSkinArchive::OpenMemory(bytes, size);
    return settings.archive != nullptr;
}

bool CSkinManagerUI::SetArchiveResource(HMODULE module, int resourceId) {
    if (Resources().archiveName == kArchiveInMemory)
        return true;  // opened by an earlier window: neither copied nor reopened
    // The archive is looked for as a resource of type "ZIPRES" under the given id in the given
    // module.
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"ZIPRES");
    if (!resource)
        return false;
    const DWORD size = ::SizeofResource(module, resource);
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0)
        return false;
    // The entries keep copies of their data; the buffer only has to outlive the call.
    const std::vector<unsigned char> copy(static_cast<const unsigned char*>(bytes),
                                          static_cast<const unsigned char*>(bytes) + size);
    SetArchiveMemory(copy.data(), copy.size());
    return true;
}

const std::wstring& CSkinManagerUI::GetArchiveName() {
    return Resources().archiveName;
}

bool CSkinManagerUI::IsArchiveKeptOpen() {
    return Resources().archiveKeptOpen;
}

const CSkinArchive* CSkinManagerUI::GetArchive() {
    return Resources().archive.get();
}

void CSkinManagerUI::AddMultiLanguageString(int id, std::wstring_view text) {
    // A second text for the same id replaces the first.
    Shared().texts.insert_or_assign(id, std::wstring(text));
}

const std::wstring* CSkinManagerUI::GetMultiLanguageString(int id) {
    auto found = Shared().texts.find(id);
    // Null when no text was added for the id.
    return found == Shared().texts.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------- window

CSkinManagerUI::CSkinManagerUI() = default;

CSkinManagerUI::~CSkinManagerUI() {
    auto& live = LiveManagers();
    // The manager leaves the live list first, so pre-translation cannot reach it while it is torn
    // down.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (const TimerInfo& timer : timers_) {
        // Stopped timers were already killed; only running ones still hold a Win32 timer.
        if (!timer.stopped && window_)
            ::KillTimer(window_, timer.id);
    }
    timers_.clear();
    // The controls reap themselves while being destroyed; forget them before that.
    hot_ = captured_ = focus_ = nullptr;
    root_.reset();
}

void CSkinManagerUI::Init(HWND window) {
    window_ = window;
    // The scale comes from the window's DPI at this moment; later changes arrive through SetDpi.
    scale_ = DpiScale(QueryWindowDpi(window));
    auto& live = LiveManagers();
    // A repeated Init updates the window and the scale but does not list the manager twice.
    if (std::find(live.begin(), live.end(), this) == live.end())
        live.push_back(this);
}

void CSkinManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
    // Null filters and filters already present are ignored, so each filter runs at most once per
    // message.
    if (filter &&
        std::find(preMessageFilters_.begin(), preMessageFilters_.end(), filter) == preMessageFilters_.end())
        preMessageFilters_.push_back(filter);
}

void CSkinManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
    preMessageFilters_.erase(std::remove(preMessageFilters_.begin(), preMessageFilters_.end(), filter),
                             preMessageFilters_.end());
}

bool CSkinManagerUI::PreMessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Walking a copy lets a filter add or remove filters while it runs. The first filter that sets
    // handled stops the walk, and its answer becomes result.
    const std::vector<IMessageFilterUI*> filters = preMessageFilters_;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT answer = filter->MessageHandler(message, wParam, lParam, handled);
        if (handled) {
            result = answer;
            return true;
        }
    }
    return false;
}

bool CSkinManagerUI::TranslateMessage(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return false;
    // Only keyboard and mouse input is pre-translated; every other message is left to normal
    // dispatch.
    const bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                       (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    if (!input)
        return false;
    // The message may go to a child window of a skinned window (the native edit box).
    for (HWND window = msg->hwnd; window; window = ::GetParent(window)) {
        // The nearest window up the parent chain that has a manager decides alone. Its filters'
        // verdict is returned even when false, and managers of further ancestors are not asked.
        for (CSkinManagerUI* manager : LiveManagers()) {
            if (manager->window_ != window)
                continue;
            LRESULT result = 0;
            return manager->PreMessageHandler(msg->message, msg->wParam, msg->lParam, result);
        }
    }
    return false;
}

CControlUI* CSkinManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
    // The hot, captured and focused pointers refer into the old tree, so they are cleared before
    // the assignment destroys it.
    hot_ = captured_ = focus_ = nullptr;
    root_ = std::move(root);
    if (root_)
        root_->SetManager(this, nullptr);
    laidOut_ = false;
    // With these reset, the next paint lays out the new tree and sends "windowinit" again.
    windowInitSent_ = false;
    NeedUpdate();
    return root_.get();
}

CControlUI* CSkinManagerUI::FindControl(std::wstring_view name) const {
    return root_ && !name.empty() ? root_->FindControl(name) : nullptr;
}

CControlUI* CSkinManagerUI::FindControl(POINT point) const {
    return root_ ? root_->FindControlAt(point) : nullptr;
}

void CSkinManagerUI::ApplyWindowAttribute(std::wstring_view name, std::wstring_view value) {
    // Names are compared lower-cased, so "Size" and "SIZE" act as "size".
    const std::wstring key = ToLower(name);
    if (key == L"size") {
        // The size is kept in 96-DPI units and converted to pixels only for SetWindowPos, which
        // changes the outer window size and keeps its position.
        initSize_ = ParseSkinSize(value);
        const UiSize pixels = scale_.Size(initSize_);
        if (window_)
            ::SetWindowPos(window_, nullptr, 0, 0, pixels.cx, pixels.cy,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (key == L"caption") {
        caption_ = ParseSkinRect(value);
    } else if (key == L"sizebox") {
        sizeBox_ = ParseSkinRect(value);
    } else if (key == L"roundcorner") {
        roundCorner_ = ParseSkinSize(value);
    } else if (key == L"mininfo") {
        minInfo_ = ParseSkinSize(value);
    } else if (key == L"maxinfo") {
        maxInfo_ = ParseSkinSize(value);
    } else if (key == L"showdirty") {
        showDirty_ = ParseSkinBoolNoCase(value);
    } else if (key == L"noactivate") {
        noActivate_ = ParseSkinBoolNoCase(value);
    } else if (key == L"opacity") {
        // Example: "300" gives 255 and "-5" gives 0. Only values below 255 make the window
        // layered, and this method never removes the layered style again.
        opacity_ = std::clamp(ParseSkinInt(value), 0, 255);
        if (window_ && opacity_ < 255) {
            ::SetWindowLongPtrW(window_, GWL_EXSTYLE,
                                ::GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
            ::SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(opacity_), LWA_ALPHA);
        }
    } else if (key == L"disabledfontcolor") {
        disabledFontColor_ = ParseSkinColor(value);
    } else if (key == L"defaultfontcolor") {
        defaultFontColor_ = ParseSkinColor(value);
    } else if (key == L"linkfontcolor") {
        linkFontColor_ = ParseSkinColor(value);
    } else if (key == L"linkhoverfontcolor") {
        linkHoverFontColor_ = ParseSkinColor(value);
    } else if (key == L"selectedcolor") {
        selectedColor_ = ParseSkinColor(value);
    } else {
        // Any other name is kept lower-cased as a custom attribute, and a later value replaces an
        // earlier one.
        windowCustom_.insert_or_assign(key, std::wstring(value));
    }
}

const std::wstring* CSkinManagerUI::GetWindowCustomAttribute(std::wstring_view name) const {
    auto found = windowCustom_.find(ToLower(name));
    return found == windowCustom_.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------- fonts

bool CSkinManagerUI::AddFont(int id, std::wstring_view face, int size, bool bold, bool underline, bool italic,
                             bool isDefault, bool shared) {
    // A negative id or an empty face is refused before any GDI object is made.
    if (id < 0 || face.empty())
        return false;
    std::unique_ptr<SkinFont> font = MakeFont(face, size, bold, underline, italic, scale_);
    if (!font)
        return false;
    std::map<int, SkinFont>& table = shared ? Shared().fonts : fonts_;
    if (isDefault) {
        std::unique_ptr<SkinFont>& slot = shared ? Shared().defaultFont : defaultFont_;
        // A second font object is made because the first is moved into the id table below. If this
        // one cannot be made, the default slot becomes empty while the id entry is still added.
        slot = MakeFont(face, size, bold, underline, italic, scale_);
    }
    // A font already stored under this id is replaced.
    table.insert_or_assign(id, std::move(*font));
    // The whole tree area is invalidated so that text drawn with the old font is repainted.
    Invalidate(root_ ? root_->GetPos() : UiRect{});
    return true;
}

const SkinFont* CSkinManagerUI::GetFontInfo(int id) const {
    // The stored entries are returned as they are; unlike GetFont, no copy is made for this
    // window's DPI.
    if (auto found = fonts_.find(id); found != fonts_.end())
        return &found->second;
    if (auto found = Shared().fonts.find(id); found != Shared().fonts.end())
        return &found->second;
    return nullptr;
}

// A shared font serves every window, but its height was scaled for the DPI of the window
// that added it; a window on a monitor of another DPI draws with its own copy.
const SkinFont& CSkinManagerUI::FontForThisScale(const SkinFont& shared, std::unique_ptr<SkinFont>& copy) {
    if (shared.dpi == scale_.Dpi())
        return shared;
    // If the new font cannot be made, the shared one is used as it is, at its original DPI.
    copy = MakeFont(shared.face, shared.size, shared.bold, shared.underline, shared.italic, scale_);
    return copy ? *copy : shared;
}

HFONT CSkinManagerUI::GetFont(int id) {
    if (id < 0)
        return GetDefaultFont();
    if (auto found = fonts_.find(id); found != fonts_.end())
        return found->second.font.get();
    if (auto found = Shared().fonts.find(id); found != Shared().fonts.end()) {
        std::unique_ptr<SkinFont> copy;
        const SkinFont& font = FontForThisScale(found->second, copy);
        if (!copy)
            return font.font.get();
        // The copy goes into this window's own table, so later calls for the id find it there
        // first and do not remake it.
        return fonts_.insert_or_assign(id, std::move(*copy)).first->second.font.get();
    }
    // An unknown id falls back to the default font.
    return GetDefaultFont();
}

HFONT CSkinManagerUI::GetDefaultFont() {
    if (defaultFont_)
        return defaultFont_->font.get();
    if (Shared().defaultFont) {
        std::unique_ptr<SkinFont> copy;
        const SkinFont& font = FontForThisScale(*Shared().defaultFont, copy);
        if (!copy)
            return font.font.get();
        defaultFont_ = std::move(copy);
        return defaultFont_->font.get();
    }
    // With no default added anywhere, a font is built from the system GUI font with no face or
    // size change. If even that fails, the stock object itself is returned, which this manager
    // does not own.
    defaultFont_ = MakeFont(L"", 0, false, false, false, scale_);
    return defaultFont_ ? defaultFont_->font.get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void CSkinManagerUI::SetDpi(int dpi) {
    const DpiScale scale(dpi);
    // An unchanged scale returns at once and leaves fonts, images and layout as they are.
    if (scale == scale_)
        return;
    scale_ = scale;
    // This window's images are made again for the new scale as they are drawn; nothing keeps
    // a pointer to one between paints.
    images_.clear();
    // Shared fonts belong to every window; only this window's own are made again.
    const auto remake = [this](const SkinFont& old) {
        return MakeFont(old.face, old.size, old.bold, old.underline, old.italic, scale_);
    };
    // This also remakes the DPI-specific copies of shared fonts that GetFont stored here. A font
    // that cannot be made again keeps its old handle.
    for (auto& [id, font] : fonts_) {
        if (std::unique_ptr<SkinFont> made = remake(font))
            font = std::move(*made);
    }
    if (defaultFont_) {
        if (std::unique_ptr<SkinFont> made = remake(*defaultFont_))
            defaultFont_ = std::move(made);
    }
    // Controls learn of the change before the relayout that NeedUpdate requests.
    if (root_)
        root_->ForEach([](CControlUI& control) { control.OnDpiChanged(); });
    NeedUpdate();
}

// ---------------------------------------------------------------- images and defaults

// Images are made for one DPI (ImageScaling.h); windows on monitors of different DPIs share
// the table, so the DPI is part of the key.
std::wstring CSkinManagerUI::ImageKey(const ImageAttribute& attr) const {
    std::wstring key = attr.CacheKey();
    // Example: at a DPI of 144 an image's key gains "|dpi=144", so it cannot be confused with the
    // same image made at another DPI; with an identity scale the key stays bare.
    if (!scale_.IsIdentity())
        key += L"|dpi=" + Utils::SignedDecimalText(scale_.Dpi());
    return key;
}

const SkinImage* CSkinManagerUI::GetImage(const ImageAttribute& attr) {
    const std::wstring key = ImageKey(attr);
    if (auto found = images_.find(key); found != images_.end())
        return found->second.get();
    if (auto found = Shared().images.find(key); found != Shared().images.end())
        return found->second.get();
    // A failed load returns null and stores nothing, so the next call tries again.
    return AddImage(attr, false);
}

const SkinImage* CSkinManagerUI::AddImage(const ImageAttribute& attr, bool shared) {
    std::unique_ptr<SkinImage> image = CSkinRender::LoadImage(attr, scale_);
    if (!image)
        return nullptr;
    auto& table = shared ? Shared().images : images_;
    // An entry with the same key is replaced.
    auto [slot, inserted] = table.insert_or_assign(ImageKey(attr), std::move(image));
    (void)inserted;
    return slot->second.get();
}

void CSkinManagerUI::AddDefaultAttributeList(std::wstring_view className, std::wstring_view list,
                                             bool shared) {
    auto& table = shared ? Shared().defaults : defaults_;
    // Class names are lower-cased so that lookups ignore case; a later list for the class replaces
    // the earlier one.
    table.insert_or_assign(ToLower(className), std::wstring(list));
}

const std::wstring* CSkinManagerUI::GetDefaultAttributeList(std::wstring_view className) const {
    const std::wstring key = ToLower(className);
    if (auto found = defaults_.find(key); found != defaults_.end())
        return &found->second;
    if (auto found = Shared().defaults.find(key); found != Shared().defaults.end())
        return &found->second;
    return nullptr;
}

// ---------------------------------------------------------------- layout and painting

void CSkinManagerUI::NeedUpdate() {
    // Layout waits for UpdateLayout. The whole client area is invalidated without erasing, since
    // painting covers it.
    needUpdate_ = true;
    if (window_)
        ::InvalidateRect(window_, nullptr, FALSE);
}

void CSkinManagerUI::Invalidate(const UiRect& rect) {
    if (!window_ || rect.IsEmpty())
        return;
    RECT area = ToRect(rect.left, rect.top, rect.right, rect.bottom);
    ::InvalidateRect(window_, &area, FALSE);
}

void CSkinManagerUI::UpdateLayout() {
    if (!root_ || !window_ || !needUpdate_)
        return;
    RECT client{};
    ::GetClientRect(window_, &client);
    // A client area with no width or height, as when the window is minimized, leaves needUpdate_
    // set, so layout happens once the window has room.
    if (client.right <= client.left || client.bottom <= client.top)
        return;
    needUpdate_ = false;
    root_->SetPos(UiRect{client.left, client.top, client.right, client.bottom});
    // laidOut_ tells OnPaint that the tree has a position, which it needs before sending
    // "windowinit".
    laidOut_ = true;
}

void CSkinManagerUI::PaintTo(HDC dc, const UiRect& clip) {
    // This is also the way to paint into any DC, such as an off-screen one; layout runs first when
    // it is pending.
    UpdateLayout();
    if (root_)
        root_->Paint(dc, clip);
}

bool CSkinManagerUI::OnPaint() {
    PAINTSTRUCT paint{};
    HDC windowDc = ::BeginPaint(window_, &paint);
    if (!windowDc)
        return true;
    UpdateLayout();
    // "windowinit" is sent once per attached tree, after its first layout. Layout runs again
    // because its handlers may change the tree.
    if (laidOut_ && !windowInitSent_ && root_) {
        windowInitSent_ = true;
        SendNotify(root_.get(), L"windowinit");
        UpdateLayout();
    }
    const UiRect area{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom};
    RECT client{};
    ::GetClientRect(window_, &client);
    DibSection dib;
    UniqueMemoryDc memoryDc(::CreateCompatibleDC(windowDc));
    // The buffer covers the whole client area, but only the dirty rectangle is painted and copied.
    // If the memory DC or the DIB cannot be made, nothing is drawn, yet EndPaint still validates
    // the area.
    if (root_ && !area.IsEmpty() && memoryDc && CreateDibSection(client.right, client.bottom, dib)) {
        SelectedObject selected(memoryDc.get(), dib.bitmap.get());
        PaintTo(memoryDc.get(), area);
        ::BitBlt(windowDc, area.left, area.top, area.Width(), area.Height(), memoryDc.get(), area.left,
                 area.top, SRCCOPY);
    }
    ::EndPaint(window_, &paint);
    // Always true, so the default procedure never paints over the buffer.
    return true;
}

// ---------------------------------------------------------------- focus and input

void CSkinManagerUI::SendEvent(CControlUI* control, ControlEventType type, POINT point, WPARAM wParam,
                               LPARAM lParam) {
    // A null control is ignored, which lets callers pass a previous or current pointer that may be
    // empty.
    if (!control)
        return;
    ControlEvent event;
    event.type = type;
    event.sender = control;
    event.mouse = point;
    event.wParam = wParam;
    event.lParam = lParam;
    control->DoEvent(event);
}

void CSkinManagerUI::SetFocus(CControlUI* control) {
    if (control == focus_)
        return;
    // A control of another manager, or one that takes no input, is refused, and the current focus
    // stays.
    if (control && (control->GetManager() != this || !control->TakesInput()))
        return;
    CControlUI* previous = focus_;
    // focus_ is cleared before KillFocus, so handlers of that event already see no focused
    // control.
    focus_ = nullptr;
    if (previous) {
        previous->SetFocusedFlag(false);
        SendEvent(previous, ControlEventType::KillFocus, GetMousePosition(), 0, 0);
    }
    focus_ = control;
    if (focus_) {
        focus_->SetFocusedFlag(true);
        SendEvent(focus_, ControlEventType::SetFocus, GetMousePosition(), 0, 0);
    }
}

void CSkinManagerUI::ReleaseFocusWithin(const CControlUI* control) {
    if (focus_ && control && control->IsAncestorOf(focus_))
        SetFocus(nullptr);
}

CControlUI* CSkinManagerUI::FindFirstInputControl(CControlUI* subtree) {
    CControlUI* first = nullptr;
    if (subtree) {
        subtree->ForEach([&first](CControlUI& control) {
            if (!first && control.TakesInput())
                first = &control;
        });
    }
    return first;
}

bool CSkinManagerUI::MoveFocus(bool forward) {
    if (!root_)
        return false;
    // Tab order is the order in which ForEach visits controls, keeping only those that take input.
    std::vector<CControlUI*> order;
    root_->ForEach([&order](CControlUI& control) {
        if (control.TakesInput())
            order.push_back(&control);
    });
    if (order.empty())
        return false;
    const auto current = std::find(order.begin(), order.end(), focus_);
    CControlUI* next = nullptr;
    // Example: with A, B, C in order, forward from C goes to A and backward from A goes to C. With
    // nothing focused, forward picks A and backward picks C.
    if (current == order.end())
        next = forward ? order.front() : order.back();
    else if (forward)
        next = std::next(current) == order.end() ? order.front() : *std::next(current);
    else
        next = current == order.begin() ? order.back() : *std::prev(current);
    SetFocus(next);
    return true;
}

bool CSkinManagerUI::OnTabKey() {
    // GetKeyState is negative while a key is down. Tab with Ctrl or Alt is left unhandled, and
    // Shift reverses the direction. Tab is reported handled even when no control takes input.
    if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0)
        return false;
    MoveFocus(::GetKeyState(VK_SHIFT) >= 0);
    return true;
}

void CSkinManagerUI::SetHot(CControlUI* control) {
    if (control == hot_)
        return;
    const POINT point = GetMousePosition();
    CControlUI* previous = hot_;
    hot_ = control;
    // SendEvent skips null, so a side without a control gets no event.
    SendEvent(previous, ControlEventType::MouseLeave, point, 0, 0);
    SendEvent(hot_, ControlEventType::MouseEnter, point, 0, 0);
}

POINT CSkinManagerUI::GetMousePosition() const {
    // Each coordinate is atomic on its own, so a reader on another thread can see x from one move
    // with y from another.
    return POINT{mouseX_.load(), mouseY_.load()};
}

void CSkinManagerUI::SetMousePosition(POINT point) {
    mouseX_.store(point.x);
    mouseY_.store(point.y);
}

void CSkinManagerUI::OnMouseMove(POINT point, WPARAM wParam, LPARAM lParam) {
    // Input queued before the first paint (or right after a change of the tree) must meet
    // the controls where they are about to be painted.
    UpdateLayout();
    SetMousePosition(point);
    // One leave notification is requested at a time; OnMouseLeave clears the flag, so the next
    // move asks again.
    if (!trackingMouse_ && window_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
        trackingMouse_ = ::TrackMouseEvent(&track) != FALSE;
    }
    // While a press holds the mouse, only the pressed control follows the pointer; other
    // controls do not light up under it.
    if (captured_) {
        SendEvent(captured_, ControlEventType::MouseMove, point, wParam, lParam);
        return;
    }
    UpdateHot(point, wParam, lParam);
    SendEvent(hot_, ControlEventType::MouseMove, point, wParam, lParam);
}

void CSkinManagerUI::UpdateHot(POINT point, WPARAM wParam, LPARAM lParam) {
    CControlUI* under = FindControl(point);
    if (under == hot_)
        return;
    CControlUI* previous = hot_;
    hot_ = under;
    SendEvent(previous, ControlEventType::MouseLeave, point, wParam, lParam);
    SendEvent(hot_, ControlEventType::MouseEnter, point, wParam, lParam);
}

void CSkinManagerUI::OnMouseLeave(WPARAM wParam, LPARAM lParam) {
    trackingMouse_ = false;
    // While captured, the pointer may leave and come back; the capture owner decides.
    if (captured_)
        return;
    CControlUI* previous = hot_;
    hot_ = nullptr;
    SendEvent(previous, ControlEventType::MouseLeave, GetMousePosition(), wParam, lParam);
}

bool CSkinManagerUI::OnButtonDown(POINT point, bool doubleClick, WPARAM wParam, LPARAM lParam) {
    UpdateLayout();
    SetMousePosition(point);
    CControlUI* control = FindControl(point);
    // A press on no control is not handled and starts no capture.
    if (!control)
        return false;
    // The window takes the keyboard unless it or one of its child windows already has it, so a
    // control's native edit box keeps typing focus.
    if (window_ && ::GetFocus() != window_ && !::IsChild(window_, ::GetFocus()))
        ::SetFocus(window_);
    // A press on a control that cannot take focus takes the focus away from every control.
    if (control->IsFocusable())
        SetFocus(control);
    else
        SetFocus(nullptr);
    captured_ = control;
    // With the mouse captured, the button-up arrives here even when the button is released outside
    // the window.
    if (window_)
        ::SetCapture(window_);
    // A double click sends DoubleClick in place of ButtonDown, not in addition to it.
    SendEvent(control, doubleClick ? ControlEventType::DoubleClick : ControlEventType::ButtonDown, point,
              wParam, lParam);
    return true;
}

bool CSkinManagerUI::OnButtonUp(POINT point, WPARAM wParam, LPARAM lParam) {
    SetMousePosition(point);
    CControlUI* control = captured_;
    // captured_ is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it sends finds no press
    // and does not send a second ButtonUp.
    captured_ = nullptr;
    if (window_ && ::GetCapture() == window_)
        ::ReleaseCapture();
    if (!control)
        return false;
    SendEvent(control, ControlEventType::ButtonUp, point, wParam, lParam);
    // The hot control is recomputed because the pointer may have moved off the pressed control
    // while it held the mouse.
    UpdateHot(point, wParam, lParam);
    return true;
}

bool CSkinManagerUI::OnSetCursor() {
    // WM_SETCURSOR carries no position, so the cursor position is read and converted to client
    // coordinates.
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(window_, &point);
    CControlUI* control = FindControl(point);
    if (!control)
        return false;
    ControlEvent event;
    event.type = ControlEventType::SetCursor;
    event.sender = control;
    event.mouse = point;
    control->DoEvent(event);
    // A control keeps its cursor only when it marks the event handled; otherwise the default
    // procedure sets one.
    return event.handled;
}

bool CSkinManagerUI::OnKeyDown(WPARAM key) {
    // Tab is checked before focus, so it can move the focus when no control has it.
    if (key == VK_TAB)
        return OnTabKey();
    if (!focus_)
        return false;
    if (!focus_->TakesInput()) {
        // Hiding and disabling release the focus already; this keeps a key from reaching a
        // control that is out of reach by any other way.
        SetFocus(nullptr);
        return false;
    }
    SendEvent(focus_, ControlEventType::KeyDown, GetMousePosition(), key, 0);
    return true;
}

// ---------------------------------------------------------------- notifications

void CSkinManagerUI::AddNotifier(INotifyUI* listener) {
    if (listener && std::find(notifiers_.begin(), notifiers_.end(), listener) == notifiers_.end())
        notifiers_.push_back(listener);
}

void CSkinManagerUI::RemoveNotifier(INotifyUI* listener) {
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), listener), notifiers_.end());
}

void CSkinManagerUI::SendNotify(CControlUI* sender, std::wstring_view type, WPARAM wParam, LPARAM lParam,
                                bool async, bool allowRepeat) {
    SkinNotify notify;
    notify.type.assign(type);
    notify.sender = sender;
    notify.timestamp = ::GetTickCount();
    notify.mousePosition = GetMousePosition();
    notify.wParam = wParam;
    notify.lParam = lParam;
    if (!async) {
        DeliverNotify(notify);
        return;
    }
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(asyncMutex_);
        auto queued = asyncQueue_.end();
        // Without allowRepeat, a notification still waiting for the same sender and type is
        // updated in place. It takes the new parameters and time but keeps its first mouse
        // position.
        if (!allowRepeat) {
            queued = std::find_if(asyncQueue_.begin(), asyncQueue_.end(), [&](const SkinNotify& waiting) {
                return waiting.sender == sender && waiting.type == notify.type;
            });
        }
        if (queued != asyncQueue_.end()) {
            queued->wParam = wParam;
            queued->lParam = lParam;
            queued->timestamp = notify.timestamp;
        } else {
            asyncQueue_.push_back(std::move(notify));
        }
        // asyncPosted_ keeps a single kAsyncNotifyMessage in flight for any number of queued
        // notifications. Without a window, notifications wait in the queue and nothing is posted.
        if (!asyncPosted_ && window_) {
            asyncPosted_ = true;
            post = true;
        }
    }
    // If posting fails, the flag is cleared so that the next asynchronous notify tries to post
    // again; the queued entries stay.
    if (post && !::PostMessageW(window_, kAsyncNotifyMessage, 0, 0)) {
        std::lock_guard<std::mutex> lock(asyncMutex_);
        asyncPosted_ = false;
    }
}

void CSkinManagerUI::DeliverNotify(SkinNotify& notify) {
    if (notify.sender) {
        // A copy: a listener may add or remove listeners while being called.
        const auto own = notify.sender->OnNotify;
        for (const auto& listener : own) {
            if (listener)
                listener(notify);
        }
    }
    // Listeners are walked from a copy. One removed during the walk is skipped by checking the
    // live list, and one added during it is first called on the next notification.
    const std::vector<INotifyUI*> listeners = notifiers_;
    for (INotifyUI* listener : listeners) {
        if (std::find(notifiers_.begin(), notifiers_.end(), listener) != notifiers_.end())
            listener->HandleNotify(notify);
    }
}

void CSkinManagerUI::DrainAsyncNotifications() {
    std::vector<SkinNotify> pending;
    {
        std::lock_guard<std::mutex> lock(asyncMutex_);
        // Swapping under the lock and delivering after it lets handlers queue new asynchronous
        // notifications, which start a new batch with their own post.
        pending.swap(asyncQueue_);
        asyncPosted_ = false;
    }
    for (SkinNotify& notify : pending)
        DeliverNotify(notify);
}

// ---------------------------------------------------------------- timers

bool CSkinManagerUI::NextTimerId(UINT_PTR& id) const {
    // Ids cycle through 0..254; one held by a running timer is passed over, since SetTimer
    // with a used id would silently take over that other control's timer.
    UINT_PTR candidate = lastTimerId_;
    // Example: with lastTimerId_ at 254 the first candidate is 0. When all 255 candidates are
    // busy, no id is returned.
    for (int tries = 0; tries < 255; ++tries) {
        candidate = (candidate + 1) % 255;
        const bool used = std::any_of(timers_.begin(), timers_.end(), [candidate](const TimerInfo& timer) {
            return timer.id == candidate && !timer.stopped;
        });
        if (!used) {
            id = candidate;
            return true;
        }
    }
    return false;
}

bool CSkinManagerUI::SetTimer(CControlUI* control, UINT key, UINT period) {
    if (!control || !window_)
        return false;
    UINT_PTR id = 0;
    for (TimerInfo& timer : timers_) {
        if (timer.control != control || timer.key != key)
            continue;
        // A timer already running for this control and key is neither restarted nor given a new
        // period.
        if (!timer.stopped)
            return false;
        // A stopped entry keeps its old id, which another timer may have taken meanwhile; in that
        // case a fresh id is chosen.
        const bool idTaken = std::any_of(timers_.begin(), timers_.end(), [&timer](const TimerInfo& other) {
            return &other != &timer && other.id == timer.id && !other.stopped;
        });
        if (idTaken) {
            if (!NextTimerId(id))
                return false;
            timer.id = id;
            lastTimerId_ = id;
        }
        if (!::SetTimer(window_, timer.id, period, nullptr))
            return false;
        timer.stopped = false;
        return true;
    }
    if (!NextTimerId(id) || !::SetTimer(window_, id, period, nullptr))
        return false;
    lastTimerId_ = id;
    timers_.push_back(TimerInfo{control, key, id, false});
    return true;
}

bool CSkinManagerUI::KillTimer(CControlUI* control, UINT key) {
    for (TimerInfo& timer : timers_) {
        if (timer.control == control && timer.key == key) {
            if (!timer.stopped && window_)
                ::KillTimer(window_, timer.id);
            // The entry stays, marked stopped, so that SetTimer for the same control and key
            // reuses it. True is returned even when it was already stopped.
            timer.stopped = true;
            return true;
        }
    }
    return false;
}

void CSkinManagerUI::KillTimers(CControlUI* control) {
    for (const TimerInfo& timer : timers_) {
        if (timer.control == control && !timer.stopped && window_)
            ::KillTimer(window_, timer.id);
    }
    // Unlike KillTimer, this removes every entry of the control, stopped or not.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [control](const TimerInfo& timer) { return timer.control == control; }),
                  timers_.end());
}

bool CSkinManagerUI::OnTimer(UINT_PTR id) {
    for (const TimerInfo& timer : timers_) {
        if (timer.id == id && !timer.stopped) {
            // Only a running entry with the id answers; ids of stopped entries are ignored. The
            // control and key are copied out because the event handler may set or kill timers,
            // which can reallocate or shrink timers_.
            CControlUI* control = timer.control;
            const UINT key = timer.key;
            SendEvent(control, ControlEventType::Timer, GetMousePosition(), key, 0);
            return true;
        }
    }
    return false;
}

void CSkinManagerUI::ReapObjects(CControlUI* control) {
    // Called for a control that is going away: every pointer to it is dropped, so no later message
    // reaches it.
    if (hot_ == control)
        hot_ = nullptr;
    if (captured_ == control) {
        captured_ = nullptr;
        if (window_ && ::GetCapture() == window_)
            ::ReleaseCapture();
    }
    if (focus_ == control)
        focus_ = nullptr;
    KillTimers(control);
    // Queued asynchronous notifications from the control are dropped so that draining cannot hand
    // out its pointer. The lock is needed because SendNotify fills the queue under the same mutex.
    std::lock_guard<std::mutex> lock(asyncMutex_);
    asyncQueue_.erase(
        std::remove_if(asyncQueue_.begin(), asyncQueue_.end(),
                       [control](const SkinNotify& notify) { return notify.sender == control; }),
        asyncQueue_.end());
}

// ---------------------------------------------------------------- messages

bool CSkinManagerUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // True means handled, with result as the reply. False leaves the message to the caller's
    // default processing, which mouse moves, mouse leaves, size changes and capture changes always
    // get.
    result = 0;
    switch (message) {
        case kAsyncNotifyMessage:
            DrainAsyncNotifications();
            return true;
        case WM_PAINT:
            if (!root_)
                return false;
            return OnPaint();
        case WM_ERASEBKGND:
            if (!root_)
                return false;
            // Reporting the background as erased avoids a flash, since the paint fills the area.
            result = 1;
            return true;
        case WM_SIZE:
            // Layout is redone at the next paint or input, and the default procedure still sees
            // the message.
            if (root_)
                NeedUpdate();
            return false;
        case WM_TIMER:
            return OnTimer(static_cast<UINT_PTR>(wParam));
        case WM_MOUSEMOVE:
            OnMouseMove(PointFromLParam(lParam), wParam, lParam);
            return false;
        case WM_MOUSELEAVE:
            OnMouseLeave(wParam, lParam);
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return OnButtonDown(PointFromLParam(lParam), message == WM_LBUTTONDBLCLK, wParam, lParam);
        case WM_LBUTTONUP:
            return OnButtonUp(PointFromLParam(lParam), wParam, lParam);
        case WM_CAPTURECHANGED:
            if (captured_ && reinterpret_cast<HWND>(lParam) != window_) {
                // Someone else took the mouse: end the press without a click.
                CControlUI* control = captured_;
                captured_ = nullptr;
                // (-1, -1) lies outside the client area, so the control sees a release that is not
                // over it.
                POINT outside{-1, -1};
                SendEvent(control, ControlEventType::ButtonUp, outside, 0, 0);
            }
            return false;
        case WM_SETCURSOR:
            // Only the client area of this window is handled here; the frame and child windows
            // keep their own cursors.
            if (LOWORD(lParam) != HTCLIENT || reinterpret_cast<HWND>(wParam) != window_)
                return false;
            if (OnSetCursor()) {
                result = TRUE;
                return true;
            }
            return false;
        case WM_KEYDOWN:
            return OnKeyDown(wParam);
        case WM_SETFOCUS:
            // The keyboard is back (after a dialog, say): a focused control with a native box
            // of its own takes it on, or typing would go to the window and be lost.
            if (focus_) {
                if (HWND native = focus_->GetNativeWindow())
                    ::SetFocus(native);
            }
            return false;
        case WM_COMMAND: {
            // Native child windows of controls (the edit box) report here.
            HWND child = reinterpret_cast<HWND>(lParam);
            if (!child || !root_)
                return false;
            CControlUI* owner = nullptr;
            // The owner is the first control, in ForEach order, whose native window sent the
            // message. Its notification code, the high word of wParam, becomes the event's wParam.
            root_->ForEach([&](CControlUI& control) {
                if (!owner && control.GetNativeWindow() == child)
                    owner = &control;
            });
            if (!owner)
                return false;
            SendEvent(owner, ControlEventType::Command, GetMousePosition(), HIWORD(wParam), 0);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace DuiLib
