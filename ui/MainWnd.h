#pragma once
// CMainWnd: the installer's one top-level window, built from "MainWnd.xml". Four pages in
// the tab layout "mainTabLt": 0 start (one-click install), 1 custom install, 2 progress,
// 3 finish. It runs the checks before an installation (MainWndInstall.cpp), starts the
// pipeline and turns the pipeline's events into what the user sees (MainWndEvents.cpp).
//
// Whether an installation goes on is held by one InstallRun; the window asks it before
// every start and before closing, never the visible page.
//
// Threads: everything here runs on the UI thread. The pipeline's workers reach the window
// only through its InstallEventQueue (woken by WM_INSTALL_EVENT), each event tagged with
// its run's number; the network check only through the asynchronous "checknet"
// notification. The window owns both; destroying it destroys the pipeline (which waits for
// its workers) and then joins the network check.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/InstallerSettings.h"
#include "duilib/DuiFrame.h"
#include "install/DownloadInstaller.h"
#include "install/FailureCause.h"
#include "install/InstallEvent.h"
#include "ui/InstallChecks.h"
#include "ui/InstallRun.h"
#include "utils/Stopwatch.h"
#include "utils/WorkerLifecycle.h"

namespace DuiLib {
class CControlUI;
class CTabLayoutUI;
class COptionUI;
class CProgressUI;
class CLabelUI;
}  // namespace DuiLib

class CMainWnd : public DuiLib::CDuiFrame {
public:
    static constexpr wchar_t kProductDisplayName[] = L"Vanelume";
    static constexpr wchar_t kTermsAddress[] = L"https://www.vanelume.com/terms";
    static constexpr wchar_t kFolderPickerTitle[] = L"选择一个文件夹";
    // The caption of the window's own message dialogs.
    static constexpr wchar_t kTipCaption[] = L"温馨提示";
    static constexpr wchar_t kMessageSkin[] = L"MessageBox1Wnd.xml";  // left-aligned text
    static constexpr wchar_t kCentredMessageSkin[] = L"MessageBox2Wnd.xml";
    static constexpr int kIconResourceId = 145;
    // Root-control timers of the finish page.
    static constexpr UINT kTopShowTimer = 10;
    static constexpr UINT kFinishCloseTimer = 11;
    // A window timer, outside the ids of the control timers (0..254): takes events whose
    // wake-up message could not be posted.
    static constexpr UINT_PTR kEventDrainTimer = 0x4C56;
    static constexpr UINT kEventDrainPeriodMs = 250;

    enum Page : int { kStartPage = 0, kCustomPage = 1, kProgressPage = 2, kFinishPage = 3 };

    // What the window asks the shell to do: open a file or an address. Tests replace it to
    // see what would be opened without starting a browser.
    using ShellOpener =
        std::function<void(const std::wstring& file, const std::wstring& directory, int show)>;
    // The folder picker; nullopt when the user cancelled or the path could not be read.
    using FolderPicker = std::function<std::optional<std::wstring>(HWND owner)>;

    explicit CMainWnd(InstallerSettings& settings);
    ~CMainWnd() override;

    // INotifyUI: the window's own reactions, then the base's map ("click" to OnClick).
    void HandleNotify(DuiLib::SkinNotify& notify) override;
    // IDialogBuilderCallback: "SequenceButton" and "SequenceLabel".
    std::unique_ptr<DuiLib::CControlUI> CreateCustomControl(std::wstring_view className) override;

    // The checks before an installation; true when it goes ahead (or waits only for the
    // network check).
    bool StartInstall(const std::wstring& dir, bool desktopShortcut, bool quickLaunchShortcut);
    std::wstring GetDefaultInstallDir();
    std::wstring GetCustomInstallDir();
    // Starts the installed program (and first the address the package asked for).
    void LaunchProgram();

    void SetShellOpener(ShellOpener opener) { shellOpener_ = std::move(opener); }
    void SetFolderPicker(FolderPicker picker) { folderPicker_ = std::move(picker); }

    // Read-only views for the start-up code and tests.
    int CurrentPage() const;
    const std::wstring& GetInstallDir() const { return installDir; }
    const std::wstring& GetExePath() const { return exePath; }
    bool IsPreviousInstallFound() const { return previousInstallFound; }
    int GetStartupStyle() const { return startupStyle; }
    uint32_t GetTopShowDelay() const { return topShowDelay; }
    uint32_t GetFinishCloseDelay() const { return finishCloseDelay; }
    CDownloadInstaller* GetPipeline() const { return pipeline.get(); }
    const InstallRun& Run() const { return run_; }

    // For tests that play a pipeline's part: begins a run as a passed check would, shows
    // the progress page, and returns the callback that run's pipeline would get.
    EventCallback BeginRunForTesting();

protected:
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnInitWindow() override;
    void OnClick(DuiLib::SkinNotify& notify) override;
    LRESULT OnCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnTimerMessage(WPARAM wParam, LPARAM lParam);
    // Takes the next queued event, if any, and handles it.
    void TakeInstallEvent();
    void OnInstallEvent(const InstallEvent& event);

private:
    void FindControls();
    void SetWindowIcons();
    void ShowProductName();
    void CreatePipeline();
    void OnTabSelect(int page);
    void OnSelectChanged(DuiLib::CControlUI* sender);
    void OnCheckNet(uint32_t result);
    void OnInstallNotify(bool go);
    void OnRootTimer(UINT key);
    void PickInstallFolder();
    void SelectPage(int page);
    void SetBackground(const wchar_t* image);
    // Posts the close request; the progress page swallows it.
    void CloseWindow();
    void ShowMessage(const wchar_t* skinFile, std::wstring_view caption, std::wstring_view text);
    void ShowMessage(const InstallChecks::MessageText& message);
    void SendInstallNotify(bool go, bool async);

    // MainWndInstall.cpp
    void DetectPreviousInstallation();
    void RunExistingInstallationStep();
    bool IsOverrideDisabled(const std::wstring& dir) const;
    void StartNetworkCheck();
    std::wstring GetSelectedLanguageTag() const;

    // MainWndEvents.cpp
    void ShowProgress(int percent);
    void OnDownloadFailed();
    void OnInstallFailed(const std::wstring& text);
    void OnUninstallFailed();
    void OnInstallFinished();
    void SaveInstallationToRegistry();
    void WriteInstallationRecords();
    bool IsSelected(DuiLib::COptionUI* option) const;

    InstallerSettings& settings_;
    ShellOpener shellOpener_;
    FolderPicker folderPicker_;

    DuiLib::CTabLayoutUI* mainTabLt = nullptr;
    DuiLib::CTabLayoutUI* titleTabLt = nullptr;
    DuiLib::CControlUI* defaultInstallBtn = nullptr;
    DuiLib::CControlUI* customeInstallBtn = nullptr;
    DuiLib::CControlUI* customeBtn = nullptr;
    DuiLib::COptionUI* treatyBtn = nullptr;
    DuiLib::CControlUI* backBtn = nullptr;
    DuiLib::CControlUI* openProduceBtn = nullptr;
    DuiLib::COptionUI* treatyCb = nullptr;
    DuiLib::COptionUI* serviceCb = nullptr;
    DuiLib::CControlUI* chDirBtn = nullptr;
    DuiLib::CControlUI* installDirEdit = nullptr;
    DuiLib::CLabelUI* progressLb = nullptr;
    DuiLib::CControlUI* titleGrpCtn = nullptr;
    DuiLib::CControlUI* winCtn = nullptr;
    DuiLib::COptionUI* createDSCb = nullptr;
    DuiLib::COptionUI* createQSCb = nullptr;
    DuiLib::CControlUI* progressAnLb = nullptr;
    DuiLib::CControlUI* finishedLbl = nullptr;
    DuiLib::CLabelUI* softNameLbl = nullptr;
    DuiLib::CControlUI* installLogo = nullptr;
    DuiLib::CControlUI* languageCombo = nullptr;
    DuiLib::CControlUI* tipLbl = nullptr;
    DuiLib::CProgressUI* installPrg = nullptr;

    std::wstring exePath;
    std::wstring uninstEpPath;
    std::wstring installDir;
    std::wstring savedUninstEp;
    std::wstring savedInstallPath;
    std::wstring startUrl;
    int32_t startupStyle = 0;
    uint32_t topShowDelay = 3000;
    uint32_t finishCloseDelay = 4294967295u;
    std::unique_ptr<CDownloadInstaller> pipeline;
    Utils::Stopwatch stopwatch;
    Utils::WorkerLifecycle networkCheck_;
    int32_t startPage = 0;
    double installShare = 0.0;
    bool previousInstallFound = false;
    bool userIsAdmin = false;
    bool processIsAdmin = false;
    InstallRun run_;
    // What the current run's events said that classifies its end (logged when it ends).
    RunEnd runEnd_;
    // Shared with the callbacks of every run's pipeline, so that what the window has not
    // taken when it goes away is freed with the last of them.
    std::shared_ptr<InstallEventQueue> events_ = std::make_shared<InstallEventQueue>();
    // The old version the current checks found to remove, for the run's first phase.
    std::wstring oldUninstallerOfRun_;
    // "立即体验" was clicked: the program has been started and the window is closing.
    bool productStarted_ = false;
};
