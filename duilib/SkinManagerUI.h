#pragma once
// CSkinManagerUI: the window manager of the skinned toolkit.
//
// Process-wide it holds the resource settings (resource module, folder, the kept-open
// skin archive) and the shared font, image, default and text tables. Per window it owns the
// control tree, its fonts and images, the window attributes of the description, and turns
// window messages into layout, painting, control events, notifications and timer ticks.
//
// Threads: everything runs on the window's UI thread, except SendNotify(..., async = true),
// which any thread may call; it queues under a lock and posts kAsyncNotifyMessage, and the
// UI thread drains the queue. Nothing here starts or joins threads.

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "duilib/ControlUI.h"
#include "duilib/DpiScale.h"
#include "duilib/GdiObjects.h"
#include "duilib/IMessageFilterUI.h"
#include "duilib/ImageAttribute.h"
#include "duilib/SkinArchive.h"
#include "duilib/SkinImage.h"
#include "duilib/SkinNotify.h"
#include "duilib/UiTypes.h"

namespace DuiLib {

struct SkinFont {
    UniqueFont font;
    std::wstring face;
    int size = 0;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    int dpi = DpiScale::kBaseDpi;  // the DPI its height was scaled for
};

class CSkinManagerUI {
public:
    // Posted to the window while asynchronous notifications wait in the queue.
    static constexpr UINT kAsyncNotifyMessage = WM_APP + 1;
    static constexpr int kMaxFaceLength = 31;
    static constexpr uint32_t kDefaultFontColor = 0xFF000000;
    static constexpr uint32_t kDefaultDisabledFontColor = 0xFFA7A6AA;

    CSkinManagerUI();
    ~CSkinManagerUI();
    CSkinManagerUI(const CSkinManagerUI&) = delete;
    CSkinManagerUI& operator=(const CSkinManagerUI&) = delete;

    // --- process-wide resource settings (written at start-up and by the first window)
    static void SetResourceModule(HMODULE module);
    static HMODULE GetResourceModule();
    static void SetArchiveFormat7z(bool use7z);
    static bool IsArchiveFormat7z();
    // Keeps the path with a trailing backslash (unless it ends in "\" or "/"); "" stays "".
    static void SetResourceFolder(std::wstring_view path);
    static const std::wstring& GetResourceFolder();
    // Opens the archive from memory once per process; later calls return at once. True
    // when an archive is open afterwards.
    static bool SetArchiveMemory(const void* bytes, std::size_t size);
    // The same for an archive stored in the module as resource "ZIPRES" with that id (copied
    // only the first time). False when the resource is missing or empty; whether the bytes
    // opened as an archive shows in GetArchive().
    static bool SetArchiveResource(HMODULE module, int resourceId);
    static const std::wstring& GetArchiveName();
    static bool IsArchiveKeptOpen();
    static const CSkinArchive* GetArchive();

    // Texts registered by "MultiLanguage", referred to as "%{n}" in control texts.
    static void AddMultiLanguageString(int id, std::wstring_view text);
    static const std::wstring* GetMultiLanguageString(int id);

    // --- per window
    // Takes the window's DPI as its scale; a window made before any description is read.
    void Init(HWND window);
    // Values of the descriptions are in 96-DPI units; this turns them into the window's pixels.
    const DpiScale& GetDpiScale() const { return scale_; }
    // A new DPI (the window moved to another monitor): fonts are made again, the controls
    // laid out again. The window's own size is the caller's business.
    void SetDpi(int dpi);
    HWND GetPaintWindow() const { return window_; }
    // Takes the tree, gives every control this manager and lays it out before the next paint.
    CControlUI* AttachDialog(std::unique_ptr<CControlUI> root);
    CControlUI* GetRoot() const { return root_.get(); }
    CControlUI* FindControl(std::wstring_view name) const;
    CControlUI* FindControl(POINT point) const;

    // Window attributes of the description's root element.
    void ApplyWindowAttribute(std::wstring_view name, std::wstring_view value);
    UiSize GetInitSize() const { return initSize_; }
    const UiRect& GetCaptionRect() const { return caption_; }
    const UiRect& GetSizeBox() const { return sizeBox_; }
    UiSize GetRoundCorner() const { return roundCorner_; }
    UiSize GetMinInfo() const { return minInfo_; }
    UiSize GetMaxInfo() const { return maxInfo_; }
    int GetOpacity() const { return opacity_; }
    bool IsNoActivate() const { return noActivate_; }
    bool IsShowDirty() const { return showDirty_; }
    uint32_t GetDefaultFontColor() const { return defaultFontColor_; }
    uint32_t GetDefaultDisabledColor() const { return disabledFontColor_; }
    uint32_t GetDefaultLinkFontColor() const { return linkFontColor_; }
    uint32_t GetDefaultLinkHoverFontColor() const { return linkHoverFontColor_; }
    uint32_t GetDefaultSelectedBkColor() const { return selectedColor_; }
    // Window attributes nobody else knows (the shadow settings), by name in any letter case.
    const std::wstring* GetWindowCustomAttribute(std::wstring_view name) const;

    // Fonts: a font with an id below 0 or without a face is ignored. A second font with the
    // same id replaces the first. Shared fonts live for the process.
    bool AddFont(int id, std::wstring_view face, int size, bool bold, bool underline, bool italic,
                 bool isDefault, bool shared);
    // The font of that id (window table, then shared), else the default font.
    HFONT GetFont(int id);
    const SkinFont* GetFontInfo(int id) const;
    HFONT GetDefaultFont();

    // Images by their cache key: the window's table, then the shared table, else loaded
    // into the window's (or, with shared, the process's) table. Null when it cannot load.
    // Each is made for this window's scale.
    const SkinImage* GetImage(const ImageAttribute& attr);
    const SkinImage* AddImage(const ImageAttribute& attr, bool shared);

    // Attribute lists of "Default", by class name in any letter case.
    void AddDefaultAttributeList(std::wstring_view className, std::wstring_view list, bool shared);
    const std::wstring* GetDefaultAttributeList(std::wstring_view className) const;

    // --- layout and painting
    void NeedUpdate();
    void Invalidate(const UiRect& rect);
    // Lays the tree out over the client area when something asked for it.
    void UpdateLayout();
    // Paints the laid-out tree into any DC (a test's DIB, the render tool's bitmap).
    void PaintTo(HDC dc, const UiRect& clip);

    // --- focus and input state
    //
    // The keyboard rules of every window of the toolkit:
    // - Only a control that takes input (CControlUI::TakesInput: a button, option, check box
    //   or edit that is visible and enabled together with all its ancestors) holds the focus.
    //   When the focused control or one of its ancestors is hidden, disabled or removed, the
    //   focus leaves it: no control has the focus then.
    // - When a tab layout changes its page while the focus is on the old page (or nowhere),
    //   the focus moves to the new page's first control that takes input (or nowhere). A focus
    //   outside the tab layout stays where it is.
    // - Tab and Shift+Tab (also from the native edit box) move the focus to the next or the
    //   previous control that takes input, in tree order, wrapping around; with no focus Tab
    //   goes to the first and Shift+Tab to the last. With Ctrl or Alt held, Tab does nothing.
    // - Enter and Space go to the focused control only: a button, option or check box sends
    //   "click" (CButtonUI::Activate, which refuses a control that does not take input); an
    //   edit sends "return" on Enter. With no focus they do nothing.
    // - Escape is not the toolkit's: WindowImplBase's key filter closes the window on it,
    //   CDuiFrame's swallows it (no installer window or dialog ends on Escape).
    CControlUI* GetFocus() const { return focus_; }
    // nullptr takes the focus away; a control that does not take input is refused (the focus
    // stays where it was).
    void SetFocus(CControlUI* control);
    // The focus leaves control and its descendants (they are being hidden or disabled).
    void ReleaseFocusWithin(const CControlUI* control);
    // The first control of that subtree, in tree order, that takes input; nullptr when none.
    static CControlUI* FindFirstInputControl(CControlUI* subtree);
    // The next (or previous) control that takes input, as Tab (or Shift+Tab) moves; false when
    // no control of the window takes input.
    bool MoveFocus(bool forward);
    // Tab reached the window or a native child of it: MoveFocus in the direction Shift says.
    // False (left to others) with Ctrl or Alt held.
    bool OnTabKey();
    // Marks a control as under the mouse, as a mouse move onto it would.
    void SetHot(CControlUI* control);
    POINT GetMousePosition() const;

    // --- notifications
    void AddNotifier(INotifyUI* listener);
    void RemoveNotifier(INotifyUI* listener);
    void SendNotify(CControlUI* sender, std::wstring_view type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false, bool allowRepeat = true);

    // --- timers: ids cycle through (last + 1) % 255 per window
    bool SetTimer(CControlUI* control, UINT key, UINT period);
    bool KillTimer(CControlUI* control, UINT key);
    void KillTimers(CControlUI* control);

    // A control is going away: forget every reference to it (hot, focus, capture, timers,
    // queued notifications).
    void ReapObjects(CControlUI* control);

    // The window procedure calls this first; true when the message was handled (result set).
    bool MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Filters that see keyboard and mouse messages of the window and its child windows (the
    // native edit box) in the message loop, before they are dispatched.
    void AddPreMessageFilter(IMessageFilterUI* filter);
    void RemovePreMessageFilter(IMessageFilterUI* filter);
    bool PreMessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // For message loops: true when a filter of the window that msg goes to (or of a window
    // it belongs to) handled it; the loop then neither translates nor dispatches it.
    static bool TranslateMessage(const MSG* msg);

private:
    struct TimerInfo {
        CControlUI* control = nullptr;
        UINT key = 0;
        UINT_PTR id = 0;
        bool stopped = false;
    };

    void DeliverNotify(SkinNotify& notify);
    void DrainAsyncNotifications();
    bool OnPaint();
    void OnMouseMove(POINT point, WPARAM wParam, LPARAM lParam);
    void OnMouseLeave(WPARAM wParam, LPARAM lParam);
    void UpdateHot(POINT point, WPARAM wParam, LPARAM lParam);
    bool OnButtonDown(POINT point, bool doubleClick, WPARAM wParam, LPARAM lParam);
    bool OnButtonUp(POINT point, WPARAM wParam, LPARAM lParam);
    bool OnSetCursor();
    bool OnKeyDown(WPARAM key);
    bool OnTimer(UINT_PTR id);
    bool NextTimerId(UINT_PTR& id) const;
    void SendEvent(CControlUI* control, ControlEventType type, POINT point, WPARAM wParam, LPARAM lParam);
    void SetMousePosition(POINT point);

    HWND window_ = nullptr;
    std::unique_ptr<CControlUI> root_;
    bool needUpdate_ = false;
    bool laidOut_ = false;
    bool windowInitSent_ = false;

    CControlUI* hot_ = nullptr;
    CControlUI* captured_ = nullptr;
    CControlUI* focus_ = nullptr;
    bool trackingMouse_ = false;
    std::atomic<LONG> mouseX_{0};
    std::atomic<LONG> mouseY_{0};

    UiSize initSize_;
    UiRect caption_;
    UiRect sizeBox_;
    UiSize roundCorner_;
    UiSize minInfo_;
    UiSize maxInfo_;
    int opacity_ = 255;
    bool noActivate_ = false;
    bool showDirty_ = false;
    uint32_t defaultFontColor_ = kDefaultFontColor;
    uint32_t disabledFontColor_ = kDefaultDisabledFontColor;
    uint32_t linkFontColor_ = 0xFF0000FF;
    uint32_t linkHoverFontColor_ = 0xFFD3215F;
    uint32_t selectedColor_ = 0xFFBAE4FF;
    std::map<std::wstring, std::wstring, std::less<>> windowCustom_;  // lower-case names

    DpiScale scale_;
    std::map<int, SkinFont> fonts_;
    std::unique_ptr<SkinFont> defaultFont_;
    std::wstring ImageKey(const ImageAttribute& attr) const;
    const SkinFont& FontForThisScale(const SkinFont& shared, std::unique_ptr<SkinFont>& copy);

    std::map<std::wstring, std::unique_ptr<SkinImage>, std::less<>> images_;
    std::map<std::wstring, std::wstring, std::less<>> defaults_;  // lower-case class names

    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> preMessageFilters_;
    std::mutex asyncMutex_;
    std::vector<SkinNotify> asyncQueue_;
    bool asyncPosted_ = false;

    std::vector<TimerInfo> timers_;
    UINT_PTR lastTimerId_ = 0;
};

}  // namespace DuiLib
