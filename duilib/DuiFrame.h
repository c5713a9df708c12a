#pragma once
// CDuiFrame: the frame of every installer window. It names the skin the window is built from
// (SkinDescription), strips the system caption, gives the window the drop shadow its skin asks
// for and keeps Escape from closing it. UI thread only.

#include <windows.h>

#include <string>

#include "duilib/SkinDescription.h"
#include "duilib/WindowImplBase.h"
#include "duilib/WndShadow.h"

namespace DuiLib {

class CDuiFrame : public WindowImplBase {
public:
    explicit CDuiFrame(SkinDescription description);
    ~CDuiFrame() override;

    const SkinDescription& GetDescription() const { return description_; }
    CWndShadow& GetShadow() { return shadow_; }

    // The key filter: Escape is swallowed, every other key goes on.
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    std::wstring GetWindowClassName() const override { return description_.windowClassName; }
    // Style and shadow; window classes call this first and then do their own work.
    void OnInitWindow() override;
    std::wstring GetSkinFolder() const override { return description_.skinFolder; }
    std::wstring GetSkinFile() const override { return description_.skinFile; }
    int GetResourceKind() const override { return description_.resourceKind; }
    int GetResourceId() const override { return description_.resourceId; }

    // The shadow's sizes follow the new scale.
    void OnDpiChanged() override;

private:
    void ApplyShadowAttributes();
    void ApplyShadowGeometry();

    SkinDescription description_;
    CWndShadow shadow_;
};

}  // namespace DuiLib
