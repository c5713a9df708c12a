#pragma once
// WindowImplBase: the base of every skinned window. It owns the window's CSkinManagerUI, builds
// the control tree from the window's description when the window is created, gives the
// borderless window what the missing system frame would have given it (drag band, rounded
// region, work-area limits, standard buttons) and routes notifications by type.
//
// Message order: the base's own handlers, then OnCustomMessage, then the manager (layout,
// painting, input), then the default procedure. UI thread only.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "duilib/IMessageFilterUI.h"
#include "duilib/NotifyPump.h"
#include "duilib/SkinBuilder.h"
#include "duilib/SkinDescription.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/SkinNotify.h"
#include "duilib/WindowWnd.h"

namespace DuiLib {

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    // The failure message when the description cannot be built; the process then ends with 1.
    static constexpr wchar_t kLoadFailedText[] = L"加载资源文件失败";
    static constexpr wchar_t kLoadFailedTitle[] = L"Duilib";
    static constexpr UINT kLoadFailedExitCode = 1;

    WindowImplBase();
    ~WindowImplBase() override;

    CSkinManagerUI& GetManager() { return manager_; }

    // INotifyUI: through the notification map ("click" goes to OnClick).
    void HandleNotify(SkinNotify& notify) override;
    // IMessageFilterUI: key-downs go to ResponseDefaultKeyEvent before any control sees them.
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // IDialogBuilderCallback: the base knows no element names of its own.
    std::unique_ptr<CControlUI> CreateCustomControl(std::wstring_view className) override;

protected:
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Takes the frame's filter and listener off the manager.
    void OnFinalMessage(HWND window) override;

    // Once, after the control tree has been built and attached.
    virtual void OnInitWindow() {}
    // After the window has taken a new DPI: fonts, layout and size already follow it.
    virtual void OnDpiChanged() {}
    // "click": "closebtn" closes with 1, "minbtn"/"maxbtn"/"restorebtn" send the system command.
    virtual void OnClick(SkinNotify& notify);

    virtual std::wstring GetSkinFolder() const = 0;
    virtual std::wstring GetSkinFile() const = 0;
    // Escape closes the window with result 1; every other key goes on.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM key, bool& handled);
    virtual int GetResourceKind() const { return kSkinResourceFolder; }
    virtual std::wstring GetArchiveFileName() const { return {}; }
    virtual int GetResourceId() const { return 0; }

    virtual LRESULT OnClose(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcActivate(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnChar(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSetFocus(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam, bool& handled);
    // Every message the base does not handle itself; the window classes' own messages.
    virtual LRESULT OnCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // WM_DPICHANGED: the new scale, then the rectangle the system suggests for it.
    LRESULT OnDpiChangedMessage(WPARAM wParam, LPARAM lParam, bool& handled);
    // The current style without the caption bits.
    virtual LONG_PTR GetStyle() const;

    // The hit-test answer for a point in client coordinates.
    LRESULT HitTest(POINT client) const;
    // The rounded window region of "roundcorner" (none asked for: left alone).
    void UpdateRoundRegion();

    CSkinManagerUI manager_;

private:
    // The resource set-up of the window's resource kind; false when the window must stay empty.
    bool PrepareSkinResources();
    bool OpenEmbeddedArchive(HMODULE module);
    void SyncMaximizeButtons();
};

}  // namespace DuiLib
