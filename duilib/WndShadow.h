#pragma once
// CWndShadow: the soft drop shadow of a borderless window, drawn by a separate layered window
// ("DuiShadowWnd") that is owned by the window it shadows and follows it. The shadow hooks the
// parent's window procedure to see its moves, sizes, shows and hides; a process-wide table
// leads from the parent to its shadow. UI thread only: created, updated and destroyed on the
// thread of the parent window.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "duilib/DpiScale.h"
#include "duilib/ShadowPixels.h"
#include "duilib/SkinImage.h"
#include "duilib/UiTypes.h"

namespace DuiLib {

class CWndShadow {
public:
    static constexpr wchar_t kClassName[] = L"DuiShadowWnd";
    // Status bits.
    static constexpr uint8_t kEnabled = 1;
    static constexpr uint8_t kShown = 2;
    static constexpr uint8_t kParentVisible = 4;

    CWndShadow();
    // Destroys the shadow window and unhooks a parent that is still there.
    virtual ~CWndShadow();
    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    // Once per process: looks up the layered-window routine and registers the shadow class.
    // False when the system has no layered windows (no shadow is ever shown) and on every
    // later call.
    static bool Initialize(HINSTANCE module);
    static bool IsAvailable();

    // Makes the shadow window for parent and starts following it.
    void Create(HWND parent);
    // Setters refuse values outside their ranges (the previous value stays) and redraw a
    // shown shadow at once.
    bool SetSize(int size);
    bool SetSharpness(int sharpness);
    bool SetDarkness(int darkness);
    bool SetPosition(int x, int y);
    bool SetColor(uint32_t color);
    // Image mode: the image (from the skin) drawn as a nine-grid around the parent instead of
    // the computed shadow; corners are also how far it reaches beyond the parent. Corners and
    // hole offset are 96-DPI pixels of the image; the image is loaded for `scale` and both are
    // scaled with it. False when the image cannot be loaded.
    bool SetImage(std::wstring_view image, const UiRect& corners, const UiRect& holeOffset,
                  const DpiScale& scale = DpiScale());
    // Redraws and repositions the shadow around parent.
    void Update(HWND parent);

    HWND GetHWND() const { return window_; }
    uint8_t GetStatus() const { return status_; }
    const ShadowSettings& GetSettings() const { return settings_; }
    bool IsImageMode() const { return image_ != nullptr; }
    const UiRect& GetImageCorners() const { return imageCorners_; }
    const UiRect& GetImageHoleOffset() const { return imageHoleOffset_; }

private:
    static LRESULT CALLBACK ParentProcedure(HWND parent, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ShadowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam);
    void OnParentSize(HWND parent, WPARAM wParam, LPARAM lParam);
    void OnParentShow(bool show);
    void ShowWithoutActivating();
    void RedrawIfShown();
    // Where the shadow window goes for a parent window rectangle.
    POINT ShadowOrigin(const RECT& parentRect) const;
    void Unhook();

    HWND window_ = nullptr;
    WNDPROC previousProcedure_ = nullptr;
    uint8_t status_ = 0;
    ShadowSettings settings_;
    LPARAM lastParentSize_ = 0;
    bool updatePending_ = false;
    std::unique_ptr<SkinImage> image_;
    UiRect imageCorners_;
    UiRect imageHoleOffset_;
    DpiScale imageScale_;
    HWND parent_ = nullptr;
};

}  // namespace DuiLib
