// The main window around the start of an installation: the earlier installation found at
// start-up, the folders it proposes, and the checks that must pass before the pipeline
// gets its parameters. The decisions live in InstallChecks; this file shows their dialogs.
#include <windows.h>

#include <objbase.h>

#include "duilib/ControlUI.h"
#include "duilib/OptionUI.h"
#include "duilib/SkinManagerUI.h"
#include "ui/InstallChecks.h"
#include "ui/LanguageSelection.h"
#include "ui/MainWnd.h"
#include "ui/MessageBoxWnd.h"
#include "utils/HardDiskManager.h"
#include "utils/Log.h"
#include "utils/NetworkCheck.h"

using namespace DuiLib;

void CMainWnd::DetectPreviousInstallation() {
    const InstallChecks::SavedInstallation saved = InstallChecks::ReadSavedInstallation();
    savedInstallPath = saved.installPath;
    savedUninstEp = saved.uninstEp;
    previousInstallFound = InstallChecks::IsPreviousInstallation(savedInstallPath);
    const std::wstring defaultDir = GetDefaultInstallDir();
    // The distributor's choices from the command line pre-fill the custom page.
    if (installDirEdit)
        installDirEdit->SetText(settings_.installDir.empty() ? defaultDir : settings_.installDir);
    if (createDSCb)
        createDSCb->Selected(settings_.desktopShortcut, false);
    if (createQSCb)
        createQSCb->Selected(settings_.quickLaunchShortcut, false);
    UTILS_LOG_LINE(L"saved InstallPath=[%s] UnInstallEp=[%s] found=%d default=[%s]", savedInstallPath.c_str(),
                   savedUninstEp.c_str(), previousInstallFound ? 1 : 0, defaultDir.c_str());
}

void CMainWnd::RunExistingInstallationStep() {
    LanguageOfInstalledProduct(savedInstallPath);
    manager_.NeedUpdate();
    using InstallChecks::ExistingInstallStep;
    switch (InstallChecks::CheckExistingInstallation(previousInstallFound, settings_.installNew)) {
        case ExistingInstallStep::Nothing:
            return;
        case ExistingInstallStep::ShowRunningAndClose:
            ShowMessage(InstallChecks::kProgramRunningMessage);
            CloseWindow();
            return;
        case ExistingInstallStep::InstallIntoSaved:
            StartInstall(savedInstallPath, true, true);
            return;
        case ExistingInstallStep::AskUser:
            break;
    }
    using InstallChecks::ExistingInstallAnswer;
    const int answer = ShowMessageBox(GetHWND(), InstallChecks::kExistingInstallSkin);
    switch (InstallChecks::ExistingInstallAnswerOf(answer)) {
        case ExistingInstallAnswer::OpenProduct:
            exePath = InstallChecks::JoinPath(savedInstallPath, InstallChecks::kProductExeName);
            shellOpener_(exePath, savedInstallPath, SW_SHOWNORMAL);
            CloseWindow();
            break;
        case ExistingInstallAnswer::InstallLatest:
            StartInstall(savedInstallPath, true, true);
            break;
        case ExistingInstallAnswer::Close:
            CloseWindow();
            break;
    }
}

std::wstring CMainWnd::GetDefaultInstallDir() {
    InstallChecks::SavedInstallation saved{savedInstallPath, savedUninstEp};
    return InstallChecks::GetDefaultInstallDir(saved, userIsAdmin, processIsAdmin);
}

std::wstring CMainWnd::GetCustomInstallDir() {
    const std::wstring typed = installDirEdit ? installDirEdit->GetText() : std::wstring();
    return InstallChecks::GetCustomInstallDir(GetDefaultInstallDir(), typed);
}

bool CMainWnd::IsOverrideDisabled(const std::wstring& dir) const {
    return InstallChecks::IsOverrideDisabled(savedInstallPath, dir);
}

std::wstring CMainWnd::GetSelectedLanguageTag() const {
    // Without a language list the package chooses its own language.
    return std::wstring();
}

bool CMainWnd::StartInstall(const std::wstring& dir, bool desktopShortcut, bool quickLaunchShortcut) {
    UTILS_LOG_LINE(L"dir=[%s] desktop=%d quicklaunch=%d", dir.c_str(), desktopShortcut ? 1 : 0,
                   quickLaunchShortcut ? 1 : 0);
    // A key press on a button of a page that is no longer shown, or a retry arriving late,
    // must not start a second run under the running or finished one.
    if (!run_.BeginChecks()) {
        UTILS_LOG_LINE(L"refused: the run is %hs", RunPhaseName(run_.Phase()));
        return false;
    }
    const InstallChecks::StartDecision running =
        InstallChecks::CheckRunningPrograms(settings_.installNew, previousInstallFound);
    if (!running.Proceeds()) {
        run_.AbandonChecks();
        ShowMessage(*running.message);
        if (running.closeWindow)
            CloseWindow();
        return false;
    }
    // Enabled again by the "install" notification, so a second click cannot start a second run.
    if (customeInstallBtn)
        customeInstallBtn->SetEnabled(false);

    Utils::HardDiskManager disk;
    const InstallChecks::StartDecision folder = InstallChecks::PrepareInstallFolder(dir, disk);
    if (!folder.Proceeds()) {
        UTILS_LOG_LINE(L"refused: %s", folder.message->text);
        ShowMessage(*folder.message);
        SendInstallNotify(false, false);
        return false;
    }

    installDir = dir;
    const std::wstring oldUninstaller = IsOverrideDisabled(dir) ? std::wstring() : savedUninstEp;
    oldUninstallerOfRun_ = oldUninstaller;
    if (pipeline) {
        pipeline->SetParams(settings_.DownloadUrl, oldUninstaller, dir, desktopShortcut, quickLaunchShortcut,
                            userIsAdmin, processIsAdmin, GetSelectedLanguageTag());
    }
    if (settings_.IsCheckNet) {
        StartNetworkCheck();
    } else {
        SendInstallNotify(true, true);
    }
    return true;
}

void CMainWnd::StartNetworkCheck() {
    CSkinManagerUI* manager = &manager_;
    CControlUI* root = manager_.GetRoot();
    const bool started = networkCheck_.Start(L"ABDEF", [manager, root] {
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const uint32_t result = Utils::CheckNetwork();
        // The window joins this thread before its manager goes away.
        manager->SendNotify(root, L"checknet", result, 0, true);
        if (SUCCEEDED(com))
            ::CoUninitialize();
    });
    // Without its thread the check never answers: the download will tell whether the
    // network is usable, rather than the window waiting for ever.
    if (!started) {
        UTILS_LOG_LINE(L"the network check cannot start: going on without it");
        SendInstallNotify(true, true);
    }
}
