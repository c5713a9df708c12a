#pragma once
// CControlUI: the base of every skinned control. It holds the attributes common to all
// controls, its place in the tree and on screen, and paints background, image, text and
// border in that order. Unknown attribute names are kept as custom attributes.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "duilib/ControlEvent.h"
#include "duilib/DpiScale.h"
#include "duilib/SkinImageSlot.h"
#include "duilib/SkinNotify.h"
#include "duilib/UiTypes.h"

namespace DuiLib {

class CSkinManagerUI;
class CContainerUI;

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Class name as the builder and the "Default" element know it ("Control", "Button", ...).
    virtual std::wstring_view GetClass() const { return L"Control"; }
    virtual CContainerUI* AsContainer() { return nullptr; }

    // Applies one attribute; names this class does not know go to the base class, and the
    // base keeps unknown ones as custom attributes.
    virtual void ApplyAttribute(std::wstring_view name, std::wstring_view value);
    // A list of name="value" pairs, as the "Default" element registers them.
    void ApplyAttributeList(std::wstring_view list);

    const std::wstring* GetCustomAttribute(std::wstring_view name) const;

    // Tree and manager.
    CSkinManagerUI* GetManager() const { return manager_; }
    // Description units to the window's pixels; unscaled while the control has no window.
    const DpiScale& GetDpiScale() const;
    // The window's DPI changed: pixel sizes a control keeps of its own must be made again.
    virtual void OnDpiChanged() {}
    CControlUI* GetParent() const { return parent_; }
    virtual void SetManager(CSkinManagerUI* manager, CControlUI* parent);
    // The deepest visible control under the point (client coordinates), or nullptr.
    virtual CControlUI* FindControlAt(POINT point);
    // This control or a descendant with that name.
    virtual CControlUI* FindControl(std::wstring_view name);
    // Visits this control and every descendant.
    virtual void ForEach(const std::function<void(CControlUI&)>& visit);

    // Identity and looks.
    const std::wstring& GetName() const { return name_; }
    void SetName(std::wstring_view name) { name_.assign(name); }
    const std::wstring& GetText() const { return text_; }
    virtual void SetText(std::wstring_view text);
    bool IsVisible() const { return visible_; }
    virtual void SetVisible(bool visible);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool IsFocused() const { return focused_; }
    // A kind of control that takes keyboard input (buttons, options, check boxes, edits).
    virtual bool IsFocusable() const { return false; }
    // Visible (or enabled) together with every ancestor: a control on a page that is not
    // selected is visible itself, but not effectively.
    bool IsEffectivelyVisible() const;
    bool IsEffectivelyEnabled() const;
    // Focusable, effectively visible and effectively enabled: only such a control can hold
    // the keyboard focus, be reached by Tab and be activated by Enter or Space.
    bool TakesInput() const;
    // True when control is this control or lies anywhere below it.
    bool IsAncestorOf(const CControlUI* control) const;
    // The native child window a control shows (an edit box while editing), or null.
    virtual HWND GetNativeWindow() const { return nullptr; }
    uint32_t GetBkColor() const { return bkColor_; }
    void SetBkColor(uint32_t color);
    void SetBkImage(std::wstring_view image);
    const std::wstring& GetBkImage() const { return bkImage_.value; }

    // Size requests for the parent's layout.
    int GetFixedWidth() const { return fixedWidth_; }
    int GetFixedHeight() const { return fixedHeight_; }
    void SetFixedWidth(int width);
    void SetFixedHeight(int height);
    int GetMinWidth() const { return minWidth_; }
    int GetMaxWidth() const { return maxWidth_; }
    int GetMinHeight() const { return minHeight_; }
    int GetMaxHeight() const { return maxHeight_; }
    const UiRect& GetPadding() const { return padding_; }
    bool IsFloat() const { return float_; }
    // Where a floating control sits, relative to its parent's inner top-left corner.
    const UiRect& GetFloatPos() const { return floatPos_; }

    // Placement: the rectangle in client coordinates; containers lay their children out.
    const UiRect& GetPos() const { return pos_; }
    virtual void SetPos(const UiRect& pos);
    void Invalidate();
    // Asks the manager to lay the whole tree out again before the next paint.
    void NeedUpdate();

    // Input and timers from the manager.
    virtual void DoEvent(ControlEvent& event);
    // Focus bookkeeping, called by the manager only.
    void SetFocusedFlag(bool focused) { focused_ = focused; }

    // Listeners of this control's own notifications, called before the window's listeners.
    std::vector<std::function<void(SkinNotify&)>> OnNotify;

    // Paints the control (and its children) where it meets clip.
    void Paint(HDC dc, const UiRect& clip);

protected:
    virtual void DoPaint(HDC dc);
    virtual void PaintChildren(HDC dc, const UiRect& clip);
    void PaintBkColor(HDC dc);
    void PaintBkImage(HDC dc);
    virtual void PaintStatusImage(HDC dc);
    virtual void PaintText(HDC dc);
    void PaintBorder(HDC dc);
    // Draws an image attribute over the control; false when it is missing or does not load.
    bool DrawImage(HDC dc, SkinImageSlot& image);
    void Notify(const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0);

    CSkinManagerUI* manager_ = nullptr;
    CControlUI* parent_ = nullptr;
    std::wstring name_;
    std::wstring text_;
    UiRect pos_;
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    int minWidth_ = 0;
    int minHeight_ = 0;
    int maxWidth_ = 9999;
    int maxHeight_ = 9999;
    UiRect padding_;
    bool float_ = false;
    UiRect floatPos_;
    bool visible_ = true;
    bool enabled_ = true;
    bool focused_ = false;
    uint32_t bkColor_ = 0;
    uint32_t borderColor_ = 0;
    uint32_t focusBorderColor_ = 0;
    UiRect borderSides_;  // width per side; all equal when "bordersize" is one number
    int borderStyle_ = PS_SOLID;
    UiSize borderRound_;
    SkinImageSlot bkImage_;
    std::map<std::wstring, std::wstring, std::less<>> custom_;
};

// Helpers shared by the controls.
UiRect IntersectRects(const UiRect& a, const UiRect& b);
UiRect InsetRect(const UiRect& rect, const UiRect& inset);

}  // namespace DuiLib
