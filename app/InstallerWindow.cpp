#include "app/InstallerWindow.h"

#include "app/InstallerSettings.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/WndShadow.h"
#include "ui/MainWnd.h"

void RunInstallerWindow(HINSTANCE instance) {
    // Skins and images come from this module's "ZIPRES" archive.
    DuiLib::CSkinManagerUI::SetResourceModule(instance);
    DuiLib::CSkinManagerUI::SetArchiveFormat7z(true);
    // Without layered windows the frames simply have no shadow.
    DuiLib::CWndShadow::Initialize(instance);

    CMainWnd window(g_installerSettings);
    // A failed creation leaves nothing to centre or run: the process still ends normally.
    if (!window.Create(nullptr, CMainWnd::kProductDisplayName, kMainWindowStyle, 0))
        return;
    window.CenterWindow();
    window.ShowModal();
}
