/*
 * Implements the base control: attribute parsing, state that walks the parent chain, repaint and
 * relayout requests sent through the manager, and painting. ApplyAttributeList splits a
 * name="value" list and hands each pair to the virtual ApplyAttribute, so derived classes see
 * every pair before the base does. Setters that can change sizes call NeedUpdate for a relayout;
 * setters that change only looks call Invalidate. Paint clips to the control and its rounded
 * corners, runs DoPaint's fixed order (colour, image, status image, text, border), and only then
 * paints the children, so children draw over the parent's border.
 */
#include "duilib/ControlUI.h"

#include <algorithm>

#include "duilib/SkinManagerUI.h"
#include "duilib/SkinRender.h"
#include "duilib/SkinValues.h"

namespace DuiLib {

// Each edge moves inward. Example: a {0,0,10,10} and b {5,5,20,20} give {5,5,10,10}. With b
// {20,0,30,10} the result {20,0,10,10} is empty and becomes a default UiRect, so callers get one
// empty value instead of an inverted rectangle.
UiRect IntersectRects(const UiRect& a, const UiRect& b) {
    UiRect result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
    if (result.IsEmpty())
        return UiRect{};
    return result;
}

// No clamping: {0,0,100,50} inset by {5,5,5,5} gives {5,5,95,45}, but insets wider than the
// rectangle leave right below left.
UiRect InsetRect(const UiRect& rect, const UiRect& inset) {
    return UiRect{rect.left + inset.left, rect.top + inset.top, rect.right - inset.right,
                  rect.bottom - inset.bottom};
}

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    // Only a control that is attached to a manager reports its destruction to it.
    if (manager_)
        manager_->ReapObjects(this);
}

// The base has no children, so it only records both pointers; containers override this to pass
// them on.
void CControlUI::SetManager(CSkinManagerUI* manager, CControlUI* parent) {
    manager_ = manager;
    parent_ = parent;
}

CControlUI* CControlUI::FindControlAt(POINT point) {
    // A hidden control hides its whole area, so the base returns itself only when it is visible
    // and the point is inside pos_.
    if (!visible_ || !pos_.Contains(point.x, point.y))
        return nullptr;
    return this;
}

CControlUI* CControlUI::FindControl(std::wstring_view name) {
    return name_ == name ? this : nullptr;
}

void CControlUI::ForEach(const std::function<void(CControlUI&)>& visit) {
    visit(*this);
}

void CControlUI::SetText(std::wstring_view text) {
    // Equal text returns early, so setting the same text again causes no repaint.
    if (text_ == text)
        return;
    text_.assign(text);
    Invalidate();
}

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    // Hiding a container hides everything in it: the focus must not stay behind on it.
    if (!visible_ && manager_)
        manager_->ReleaseFocusWithin(this);
    // Visibility can change layout, so it asks for a relayout rather than only a repaint.
    NeedUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // The flag is stored first, so the manager sees the control as disabled while it moves the
    // focus away.
    if (!enabled_ && manager_)
        manager_->ReleaseFocusWithin(this);
    Invalidate();
}

bool CControlUI::IsEffectivelyVisible() const {
    // Walks up parent_ until the root's null parent. A control that is visible itself but sits
    // under a hidden parent returns false.
    for (const CControlUI* control = this; control; control = control->parent_) {
        if (!control->visible_)
            return false;
    }
    return true;
}

bool CControlUI::IsEffectivelyEnabled() const {
    for (const CControlUI* control = this; control; control = control->parent_) {
        if (!control->enabled_)
            return false;
    }
    return true;
}

bool CControlUI::TakesInput() const {
    return IsFocusable() && IsEffectivelyVisible() && IsEffectivelyEnabled();
}

bool CControlUI::IsAncestorOf(const CControlUI* control) const {
    // The walk starts at control itself, so a control counts as its own ancestor.
    for (; control; control = control->parent_) {
        if (control == this)
            return true;
    }
    return false;
}

const DpiScale& CControlUI::GetDpiScale() const {
    // A static 96-DPI scale keeps the returned reference valid while no manager is set.
    static const DpiScale unscaled;
    return manager_ ? manager_->GetDpiScale() : unscaled;
}

void CControlUI::SetBkColor(uint32_t color) {
    bkColor_ = color;
    Invalidate();
}

void CControlUI::SetBkImage(std::wstring_view image) {
    bkImage_.Set(image);
    Invalidate();
}

void CControlUI::SetFixedWidth(int width) {
    // Negative sizes clamp to zero: a width of -5 becomes 0.
    fixedWidth_ = std::max(width, 0);
    NeedUpdate();
}

void CControlUI::SetFixedHeight(int height) {
    fixedHeight_ = std::max(height, 0);
    NeedUpdate();
}

void CControlUI::SetPos(const UiRect& pos) {
    pos_ = pos;
    // An inverted rectangle collapses to zero size: {10,10,5,20} becomes {10,10,10,20}. Only the
    // new area is invalidated.
    if (pos_.right < pos_.left)
        pos_.right = pos_.left;
    if (pos_.bottom < pos_.top)
        pos_.bottom = pos_.top;
    Invalidate();
}

void CControlUI::Invalidate() {
    // Only the control's own visible_ flag is checked, not its ancestors.
    if (manager_ && visible_)
        manager_->Invalidate(pos_);
}

void CControlUI::NeedUpdate() {
    if (manager_)
        manager_->NeedUpdate();
}

void CControlUI::Notify(const wchar_t* type, WPARAM wParam, LPARAM lParam) {
    if (manager_)
        manager_->SendNotify(this, type, wParam, lParam);
}

void CControlUI::DoEvent(ControlEvent& event) {
    switch (event.type) {
        case ControlEventType::Timer:
            Notify(L"timer", event.wParam, event.lParam);
            break;
        case ControlEventType::SetFocus:
            // focused_ is set before Notify, so listeners already see IsFocused() as true. Every
            // other event type is ignored by the base.
            focused_ = true;
            Invalidate();
            Notify(L"setfocus");
            break;
        case ControlEventType::KillFocus:
            focused_ = false;
            Invalidate();
            Notify(L"killfocus");
            break;
        default:
            break;
    }
}

const std::wstring* CControlUI::GetCustomAttribute(std::wstring_view name) const {
    // The map's std::less<> comparator allows a lookup by string_view without building a temporary
    // string.
    auto found = custom_.find(name);
    return found == custom_.end() ? nullptr : &found->second;
}

void CControlUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"name") {
        SetName(value);
    } else if (name == L"width") {
        SetFixedWidth(ParseSkinInt(value));
    } else if (name == L"height") {
        SetFixedHeight(ParseSkinInt(value));
    } else if (name == L"minwidth") {
        minWidth_ = ParseSkinInt(value);
    } else if (name == L"minheight") {
        minHeight_ = ParseSkinInt(value);
    } else if (name == L"maxwidth") {
        maxWidth_ = ParseSkinInt(value);
    } else if (name == L"maxheight") {
        maxHeight_ = ParseSkinInt(value);
    } else if (name == L"padding") {
        padding_ = ParseSkinRect(value);
    } else if (name == L"visible") {
        SetVisible(ParseSkinBool(value));
    } else if (name == L"enabled") {
        SetEnabled(ParseSkinBool(value));
    } else if (name == L"text") {
        SetText(value);
        // "%{n}" stands for the text registered by MultiLanguage under n.
        if (value.size() > 3 && value.substr(0, 2) == L"%{" && value.back() == L'}') {
            if (const std::wstring* text =
                    CSkinManagerUI::GetMultiLanguageString(ParseSkinInt(value.substr(2, value.size() - 3))))
                SetText(*text);
        }
    } else if (name == L"bkcolor" || name == L"bkcolor1") {
        SetBkColor(ParseSkinColor(value, true));
    } else if (name == L"bordercolor") {
        borderColor_ = ParseSkinColor(value);
    } else if (name == L"focusbordercolor") {
        focusBorderColor_ = ParseSkinColor(value);
    } else if (name == L"bordersize") {
        // A single number sets all four sides, with negatives clamped to 0. The comma form is
        // taken as a rectangle as given.
        if (value.find(L',') == std::wstring_view::npos) {
            const int size = std::max(ParseSkinInt(value), 0);
            borderSides_ = UiRect{size, size, size, size};
        } else {
            borderSides_ = ParseSkinRect(value);
        }
    } else if (name == L"borderstyle") {
        borderStyle_ = ParseSkinInt(value);
    } else if (name == L"borderround") {
        borderRound_ = ParseSkinSize(value);
    } else if (name == L"bkimage") {
        SetBkImage(value);
    } else if (name == L"float") {
        // The fractional form ("0.5,0,0.5,0") is kept as text only; it needs no layout here.
        float_ = ParseSkinBool(value);
        custom_.insert_or_assign(std::wstring(name), std::wstring(value));
        NeedUpdate();
    } else if (name == L"pos") {
        floatPos_ = ParseSkinRect(value);
        NeedUpdate();
    } else {
        // Options the skins do not use (tooltip, userdata, pos, gradient colours, ...) and
        // names nobody knows are kept for the window's code to read.
        custom_.insert_or_assign(std::wstring(name), std::wstring(value));
    }
}

// Example: `name="ok" text='Go'` applies name then text. Parsing stops silently at the first
// malformed pair; pairs already applied stay. A value cannot contain its own quote character.
void CControlUI::ApplyAttributeList(std::wstring_view list) {
    std::size_t at = 0;
    auto skipBlanks = [&] {
        while (at < list.size() &&
               (list[at] == L' ' || list[at] == L'\t' || list[at] == L'\r' || list[at] == L'\n'))
            ++at;
    };
    while (true) {
        skipBlanks();
        const std::size_t nameStart = at;
        // A name ends at '=' or a space only, so tabs and newlines become part of the name.
        while (at < list.size() && list[at] != L'=' && list[at] != L' ')
            ++at;
        const std::wstring_view name = list.substr(nameStart, at - nameStart);
        skipBlanks();
        if (name.empty() || at >= list.size() || list[at] != L'=')
            return;
        ++at;
        skipBlanks();
        if (at >= list.size() || (list[at] != L'"' && list[at] != L'\''))
            return;
        const wchar_t quote = list[at++];
        const std::size_t valueEnd = list.find(quote, at);
        if (valueEnd == std::wstring_view::npos)
            return;
        ApplyAttribute(name, list.substr(at, valueEnd - at));
        at = valueEnd + 1;
    }
}

void CControlUI::Paint(HDC dc, const UiRect& clip) {
    if (!visible_)
        return;
    // Children get area, not clip, so they are never painted outside their parent.
    const UiRect area = IntersectRects(clip, pos_);
    if (area.IsEmpty())
        return;
    // The clip is narrowed to area only inside this call; SavedDcState holds the DC's state around
    // it.
    SavedDcState saved(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    if (borderRound_.cx > 0 || borderRound_.cy > 0)
        CSkinRender::ClipToRoundRect(dc, pos_, GetDpiScale().Size(borderRound_));
    DoPaint(dc);
    PaintChildren(dc, area);
}

void CControlUI::DoPaint(HDC dc) {
    PaintBkColor(dc);
    PaintBkImage(dc);
    PaintStatusImage(dc);
    PaintText(dc);
    PaintBorder(dc);
}

void CControlUI::PaintChildren(HDC, const UiRect&) {}

void CControlUI::PaintBkColor(HDC dc) {
    CSkinRender::DrawColor(dc, pos_, bkColor_);
}

void CControlUI::PaintBkImage(HDC dc) {
    DrawImage(dc, bkImage_);
}

void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC dc) {
    // The focus colour replaces the border colour only while focused and nonzero. A colour of 0
    // means no border.
    const uint32_t color = (focused_ && focusBorderColor_ != 0) ? focusBorderColor_ : borderColor_;
    if (color == 0 || borderSides_.IsZero())
        return;
    const DpiScale& scale = GetDpiScale();
    CSkinRender::DrawBorder(dc, pos_, scale.Rect(borderSides_), color, borderStyle_,
                            scale.Size(borderRound_));
}

bool CControlUI::DrawImage(HDC dc, SkinImageSlot& image) {
    // failed remembers a load that did not work, so later paints skip the lookup instead of
    // retrying each time.
    if (image.IsEmpty() || image.failed || !manager_)
        return false;
    const ImageAttribute& attr = image.Attribute();
    const SkinImage* bitmap = manager_->GetImage(attr);
    if (!bitmap) {
        image.failed = true;
        return false;
    }
    // The image is drawn over the control's whole rectangle.
    return CSkinRender::DrawImage(dc, *bitmap, pos_, pos_, attr, GetDpiScale());
}

}  // namespace DuiLib
