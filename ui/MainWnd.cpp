/*
 * Builds and drives the installer's main window. OnInitWindow adjusts the window styles, finds the
 * skin's controls, creates the pipeline, starts the timer that drains queued install events and
 * looks for a previous installation. The network check's result arrives as a "checknet"
 * notification, which OnCheckNet forwards as an "install" notification. OnInstallNotify launches
 * the pipeline only while run_ is in its checking phase. Pipeline events reach the UI thread
 * through events_ and are taken on WM_INSTALL_EVENT or on the drain timer. Control pointers may be
 * null for an incomplete skin, so each use checks them.
 */
#include "ui/MainWnd.h"

#include <shellapi.h>
#include <shlobj.h>

#include "duilib/LabelUI.h"
#include "duilib/OptionUI.h"
#include "duilib/ProgressUI.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/TabLayoutUI.h"
#include "ui/InstallChecks.h"
#include "ui/MessageBoxWnd.h"
#include "ui/SequenceControlFactory.h"
#include "ui/SequenceFrames.h"
#include "ui/SequenceLabelUI.h"
#include "ui/TextMeasure.h"
#include "utils/Log.h"
#include "utils/NetworkVerdict.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kExitQuestionSkin[] = L"ExitTipWnd.xml";
// Shown with the centred message skin when the network check reports an unusable connection.
constexpr wchar_t kNetworkMessageText[] = L"当前网络环境较差，请在网络通畅时进行安装";

// One background per page; anything unexpected looks like the start page.
const wchar_t* BackgroundOfPage(int page) {
    switch (page) {
        case CMainWnd::kCustomPage:
            return L"res\\mainWnd\\bg2.png";
        case CMainWnd::kProgressPage:
            return L"res\\mainWnd\\bg3.png";
        case CMainWnd::kFinishPage:
            return L"res\\mainWnd\\bg4.png";
        default:
            return L"res\\mainWnd\\bg1.png";
    }
}

void ShellOpen(const std::wstring& file, const std::wstring& directory, int show) {
    // Errors of the shell are not the user's problem at this point: there is nothing to retry.
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr,
                                             directory.empty() ? nullptr : directory.c_str(), show);
    // ShellExecuteW returns a value above 32 on success. A value of 32 or less is an error code,
    // which is only logged.
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        UTILS_LOG_LINE(L"open [%s] failed: %d", file.c_str(),
                       static_cast<int>(reinterpret_cast<INT_PTR>(result)));
}

// Returns nullopt on cancel or when the chosen item has no file-system path. Once the PIDL has
// been obtained, it is freed in both outcomes.
std::optional<std::wstring> PickFolder(HWND owner) {
    // The new dialog style needs OLE on this thread; the UI thread keeps it for the process.
    static const HRESULT ole = ::OleInitialize(nullptr);
    (void)ole;
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = CMainWnd::kFolderPickerTitle;
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE picked = ::SHBrowseForFolderW(&info);
    if (!picked)
        return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    const bool readable = ::SHGetPathFromIDListW(picked, path) != FALSE;
    ::CoTaskMemFree(picked);
    if (!readable)
        return std::nullopt;
    return std::wstring(path);
}

}  // namespace

// The shell opener and the folder picker default to the real shell calls; tests replace them
// through SetShellOpener and SetFolderPicker.
CMainWnd::CMainWnd(InstallerSettings& settings)
    : CDuiFrame(SkinDescription::ForSkinFile(L"MainWnd.xml")),
      settings_(settings),
      shellOpener_(&ShellOpen),
      folderPicker_(&PickFolder) {}

CMainWnd::~CMainWnd() {
    // The pipeline waits for its workers; the network check may still be asking the system.
    // Both must be gone before the manager they report to.
    pipeline.reset();
    networkCheck_.Stop();
}

std::unique_ptr<CControlUI> CMainWnd::CreateCustomControl(std::wstring_view className) {
    return CreateSequenceControl(className);
}

int CMainWnd::CurrentPage() const {
    // -1 when the skin has no tab layout. That value matches no Page, so checks such as the
    // finish-page test in OnClick fail.
    return mainTabLt ? mainTabLt->GetCurSel() : -1;
}

// ------------------------------------------------------------------- initialisation

void CMainWnd::OnInitWindow() {
    // The base builds the control tree first; everything below looks up controls in it.
    CDuiFrame::OnInitWindow();
    HWND window = GetHWND();
    // Without a caption or maximize box the window keeps only the skin's own drawing; the clipping
    // flags are added to whatever style the base gave.
    const LONG_PTR style = (GetStyle() & ~static_cast<LONG_PTR>(WS_CAPTION | WS_MAXIMIZEBOX)) |
                           WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongPtrW(window, GWL_STYLE, style);
    // Clears topmost, so the installer does not stay above other windows.
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_TOPMOST);
    ::SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle);
    SetWindowIcons();
    FindControls();
    ShowProductName();
    // The pipeline must exist before any "install" notification, because OnInstallNotify starts a
    // run only when it does.
    CreatePipeline();
    ::SetTimer(window, kEventDrainTimer, kEventDrainPeriodMs, nullptr);
    DetectPreviousInstallation();
    CenterWindow();
    if (previousInstallFound)
        RunExistingInstallationStep();
}

void CMainWnd::FindControls() {
    // A dynamic_cast yields null when a skin gives a name to a control of another type. Typed
    // pointers are therefore null both for missing and for mistyped controls.
    auto find = [this](const wchar_t* name) { return manager_.FindControl(std::wstring_view(name)); };
    mainTabLt = dynamic_cast<CTabLayoutUI*>(find(L"mainTabLt"));
    titleTabLt = dynamic_cast<CTabLayoutUI*>(find(L"titleTabLt"));
    defaultInstallBtn = find(L"defaultInstallBtn");
    customeInstallBtn = find(L"customeInstallBtn");
    customeBtn = find(L"customeBtn");
    treatyBtn = dynamic_cast<COptionUI*>(find(L"treatyBtn"));
    backBtn = find(L"backBtn");
    openProduceBtn = find(L"openProduceBtn");
    treatyCb = dynamic_cast<COptionUI*>(find(L"treatyCb"));
    serviceCb = dynamic_cast<COptionUI*>(find(L"serviceCb"));
    chDirBtn = find(L"chDirBtn");
    installDirEdit = find(L"installDirEdit");
    progressLb = dynamic_cast<CLabelUI*>(find(L"progressLb"));
    titleGrpCtn = find(L"titleGrpCtn");
    winCtn = find(L"winCtn");
    createDSCb = dynamic_cast<COptionUI*>(find(L"createDSCb"));
    createQSCb = dynamic_cast<COptionUI*>(find(L"createQSCb"));
    progressAnLb = find(L"progressAnLb");
    finishedLbl = find(L"finishedLbl");
    softNameLbl = dynamic_cast<CLabelUI*>(find(L"softNameLbl"));
    installLogo = find(L"installLogo");
    // The toolkit has no combo box yet, so no skin can offer the language list; the lookup
    // is kept for the skin that will.
    languageCombo = find(L"languageCombo");
    tipLbl = find(L"tipLbl");
    installPrg = dynamic_cast<CProgressUI*>(find(L"installPrg"));
    // Every skin of this window provides these; a missing one is a broken skin, and the
    // window then does less rather than crash.
    if (!mainTabLt || !installDirEdit || !progressLb || !customeBtn || !customeInstallBtn || !treatyCb ||
        !treatyBtn || !createDSCb || !createQSCb)
        UTILS_LOG_LINE(L"the skin lacks a control the window needs");
}

void CMainWnd::SetWindowIcons() {
    HMODULE module = ::GetModuleHandleW(nullptr);
    // With LR_SHARED the system owns the icons, so they are never destroyed here. Sizes come from
    // the system metrics for big and small icons.
    auto load = [module](int widthMetric, int heightMetric) {
        return static_cast<HICON>(::LoadImageW(
            module, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON, ::GetSystemMetrics(widthMetric),
            ::GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR | LR_SHARED));
    };
    if (HICON large = load(SM_CXICON, SM_CYICON))
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    if (HICON small = load(SM_CXSMICON, SM_CYSMICON))
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void CMainWnd::ShowProductName() {
    // A fixed width is set only when measuring gave a positive width. Otherwise the label keeps
    // its skin width but still gets the text.
    auto fit = [this](CLabelUI* label) {
        if (!label)
            return;
        const int width = MeasureLabelText(manager_, *label, kProductDisplayName);
        if (width > 0)
            label->SetFixedWidth(width);
        label->SetText(kProductDisplayName);
    };
    fit(softNameLbl);
    // The three title labels have no member pointers and are looked up by name; fit skips a
    // missing or non-label one.
    for (const wchar_t* name : {L"bTitleLbl1", L"bTitleLbl2", L"bTitleLbl3"})
        fit(dynamic_cast<CLabelUI*>(manager_.FindControl(std::wstring_view(name))));
}

void CMainWnd::CreatePipeline() {
    // Options are copied from the settings once, at window start; later changes to settings_ do
    // not reach this pipeline.
    DownloadInstallerOptions options;
    options.downloadType = settings_.DownloadType;
    options.installNew = settings_.installNew;
    options.extraArguments = settings_.InstCmd;
    // Each run gives the pipeline its own callback (OnInstallNotify).
    pipeline = std::make_unique<CDownloadInstaller>(EventCallback(), options);
}

// ------------------------------------------------------------------- messages

LRESULT CMainWnd::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // No way out while the package is being fetched or run: the pipeline would be cut off
    // half-way and leave a half-installed product behind.
    if (message == WM_CLOSE && run_.HoldsTheWindow()) {
        UTILS_LOG_LINE(L"close refused while the run is %hs", RunPhaseName(run_.Phase()));
        return 0;
    }
    return CDuiFrame::OnWindowMessage(message, wParam, lParam);
}

LRESULT CMainWnd::OnCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Each wake-up takes one queued event. The message is marked handled, so the base never sees
    // it.
    if (message == WM_INSTALL_EVENT) {
        handled = true;
        TakeInstallEvent();
        return 0;
    }
    // WM_TIMER also goes on to the base, which turns control timers into "timer" notifications.
    if (message == WM_TIMER)
        OnTimerMessage(wParam, lParam);
    return CDuiFrame::OnCustomMessage(message, wParam, lParam, handled);
}

void CMainWnd::OnTimerMessage(WPARAM wParam, LPARAM /*lParam*/) {
    // The other timers are control timers; they arrive as "timer" notifications.
    if (wParam == kEventDrainTimer && events_->Size() > 0)
        TakeInstallEvent();
}

void CMainWnd::CloseWindow() {
    // While the run holds the window, OnWindowMessage drops the resulting WM_CLOSE, so this call
    // may do nothing.
    Close(1);
}

// ------------------------------------------------------------------- user actions

void CMainWnd::OnClick(SkinNotify& notify) {
    CControlUI* sender = notify.sender;
    // A click without a sender is left entirely to the base.
    if (!sender) {
        CDuiFrame::OnClick(notify);
        return;
    }
    if (sender == defaultInstallBtn) {
        // One-click install needs the terms box checked; otherwise only the hint label is shown.
        // The default path always asks for both shortcuts.
        if (IsSelected(treatyCb)) {
            StartInstall(GetDefaultInstallDir(), true, true);
        } else if (tipLbl) {
            tipLbl->SetVisible(true);
        }
    } else if (sender == customeBtn) {
        SelectPage(kCustomPage);
        if (customeInstallBtn)
            manager_.SetFocus(customeInstallBtn);
    } else if (sender == backBtn) {
        SelectPage(kStartPage);
    } else if (sender == treatyBtn) {
        // Opened maximized with no working directory, through the replaceable opener.
        shellOpener_(kTermsAddress, L"", SW_SHOWMAXIMIZED);
    } else if (sender == chDirBtn) {
        PickInstallFolder();
    } else if (sender == customeInstallBtn) {
        // The shortcut choices come from the two check boxes; IsSelected counts a missing box as
        // unchecked.
        StartInstall(GetCustomInstallDir(), IsSelected(createDSCb), IsSelected(createQSCb));
    } else if (sender == openProduceBtn) {
        // Starting the program pumps messages for a moment: a second click arriving then
        // must not start it again.
        if (productStarted_)
            return;
        productStarted_ = true;
        // Only startup style 2 launches the program; with any other style the button just closes
        // the window.
        if (startupStyle == 2)
            LaunchProgram();
        CloseWindow();
    } else if (sender->GetName() == L"closebtn") {
        // Closing from the finish page needs no confirmation; on any other page the exit question
        // dialog must return OK.
        if (CurrentPage() == kFinishPage) {
            CloseWindow();
        } else if (ShowMessageBox(GetHWND(), kExitQuestionSkin) == kMessageBoxOk) {
            CloseWindow();
        }
    } else {
        CDuiFrame::OnClick(notify);
    }
}

void CMainWnd::PickInstallFolder() {
    const std::optional<std::wstring> picked = folderPicker_(GetHWND());
    // A cancelled, unreadable or empty choice leaves the edit's text unchanged. Otherwise the
    // product folder name is joined to the picked folder.
    if (!picked || picked->empty() || !installDirEdit)
        return;
    installDirEdit->SetText(InstallChecks::JoinPath(*picked, InstallChecks::kProductFolderName));
}

bool CMainWnd::IsSelected(COptionUI* option) const {
    return option && option->IsSelected();
}

void CMainWnd::SelectPage(int page) {
    if (mainTabLt)
        mainTabLt->SelectItem(page);
}

void CMainWnd::SetBackground(const wchar_t* image) {
    if (!winCtn)
        return;
    winCtn->SetBkImage(image);
    winCtn->Invalidate();
}

void CMainWnd::ShowMessage(const wchar_t* skinFile, std::wstring_view caption, std::wstring_view text) {
    // ShowMessageBox takes the text before the caption, the reverse of this method's order.
    ShowMessageBox(GetHWND(), skinFile, text, caption);
}

void CMainWnd::ShowMessage(const InstallChecks::MessageText& message) {
    ShowMessage(message.skinFile, message.caption, message.text);
}

void CMainWnd::SendInstallNotify(bool go, bool async) {
    // Sent from the root control with wParam 1 or 0. HandleNotify routes it to OnInstallNotify.
    manager_.SendNotify(manager_.GetRoot(), L"install", go ? 1 : 0, 0, async);
}

// ------------------------------------------------------------------- notifications

void CMainWnd::HandleNotify(SkinNotify& notify) {
    // After these reactions every notification also reaches the base, so "click" still gets to
    // OnClick.
    if (notify.type == L"selectchanged") {
        OnSelectChanged(notify.sender);
    } else if (notify.type == L"tabselect" && notify.sender == mainTabLt && mainTabLt) {
        OnTabSelect(mainTabLt->GetCurSel());
    } else if (notify.type == L"checknet") {
        OnCheckNet(static_cast<uint32_t>(notify.wParam));
    } else if (notify.type == L"install") {
        OnInstallNotify(notify.wParam != 0);
    } else if (notify.type == L"timer" && notify.sender && notify.sender == manager_.GetRoot()) {
        OnRootTimer(static_cast<UINT>(notify.wParam));
    }
    CDuiFrame::HandleNotify(notify);
}

void CMainWnd::OnSelectChanged(CControlUI* sender) {
    if (!sender)
        return;
    if (sender == treatyCb) {
        if (treatyBtn)
            treatyBtn->Selected(treatyCb->IsSelected());
        // The custom button needs both boxes checked. The service box counts as accepted when the
        // skin has none.
        const bool accepted = treatyCb->IsSelected() && (!serviceCb || serviceCb->IsSelected());
        if (customeBtn)
            customeBtn->SetEnabled(accepted);
        if (accepted && tipLbl)
            tipLbl->SetVisible(false);
    } else if (sender == serviceCb) {
        const bool selected = serviceCb->IsSelected();
        if (customeBtn)
            customeBtn->SetEnabled(selected && IsSelected(treatyCb));
        // Only the service box gates the one-click button; the terms box is checked at click time
        // instead.
        if (defaultInstallBtn)
            defaultInstallBtn->SetEnabled(selected);
    } else if (sender == treatyBtn) {
        // The link opens the terms; it never changes whether they are accepted. Resetting
        // sends a second "selectchanged", which finds the states equal and stops there.
        if (treatyCb && treatyBtn->IsSelected() != treatyCb->IsSelected())
            treatyBtn->Selected(treatyCb->IsSelected());
    }
}

void CMainWnd::OnTabSelect(int page) {
    // BackgroundOfPage gives unknown pages the start background.
    SetBackground(BackgroundOfPage(page));
    switch (page) {
        case kStartPage:
        case kCustomPage:
            if (titleTabLt)
                titleTabLt->SelectItem(1);
            break;
        case kProgressPage:
            if (auto* animation = dynamic_cast<CSequenceLabelUI*>(progressAnLb))
                animation->Play();
            break;
        case kFinishPage:
            if (titleTabLt)
                titleTabLt->SelectItem(2);
            // The progress animation's timer is killed only when that control is a sequence label,
            // the same condition under which it was played.
            if (dynamic_cast<CSequenceLabelUI*>(progressAnLb))
                manager_.KillTimer(progressAnLb, kSequenceTimerKey);
            if (auto* finished = dynamic_cast<CSequenceLabelUI*>(finishedLbl))
                finished->Play();
            break;
        default:
            if (titleTabLt)
                titleTabLt->SelectItem(0);
            break;
    }
    // On the progress page the logo replaces the title group; the back button shows only on the
    // custom page.
    const bool progress = page == kProgressPage;
    if (titleGrpCtn)
        titleGrpCtn->SetVisible(!progress);
    if (installLogo)
        installLogo->SetVisible(progress);
    if (backBtn)
        backBtn->SetVisible(page == kCustomPage);
}

void CMainWnd::OnCheckNet(uint32_t result) {
    const bool bad = !Utils::IsNetworkUsable(result);
    // The raw result is logged in hex whether it is usable or not.
    UTILS_LOG_LINE(L"network check: 0x%08X", result);
    if (bad)
        ShowMessage(kCentredMessageSkin, kTipCaption, kNetworkMessageText);
    // A bad network still sends an "install" notification, with go false, so the checks are
    // abandoned rather than left waiting.
    SendInstallNotify(!bad, false);
}

void CMainWnd::OnInstallNotify(bool go) {
    // Two quick clicks on "立即安装" queue two of these; only the checks under way may
    // start a run, so the second cannot start the pipeline again under the running one.
    if (run_.Phase() != RunPhase::Checking) {
        UTILS_LOG_LINE(L"no checks under way (the run is %hs): ignored", RunPhaseName(run_.Phase()));
    } else if (!go || !mainTabLt || !pipeline) {
        run_.AbandonChecks();
    } else {
        // The page the install started from is remembered before the progress page replaces it.
        startPage = mainTabLt->GetCurSel();
        // Launch is told whether an old version must be removed first and returns the run's
        // number. The callback tags each event with that number, which keeps an older run's events
        // apart.
        const uint32_t run = run_.Launch(!oldUninstallerOfRun_.empty());
        // Reset for each run, so an earlier run's end classification does not carry over.
        runEnd_ = RunEnd{};
        runEnd_.downloadType = settings_.DownloadType;
        UTILS_LOG_LINE(L"run %u starts", run);
        SelectPage(kProgressPage);
        pipeline->Start(MakeWindowEventCallback(GetHWND(), events_, run));
    }
    // Re-enabled on every path, including an ignored duplicate notification.
    if (customeInstallBtn)
        customeInstallBtn->SetEnabled(true);
}

EventCallback CMainWnd::BeginRunForTesting() {
    // Passes through BeginChecks and Launch, the same phases a real run goes through, with no old
    // version to remove.
    run_.BeginChecks();
    const uint32_t run = run_.Launch(false);
    if (mainTabLt)
        startPage = mainTabLt->GetCurSel();
    SelectPage(kProgressPage);
    return MakeWindowEventCallback(GetHWND(), events_, run);
}

void CMainWnd::OnRootTimer(UINT key) {
    CControlUI* root = manager_.GetRoot();
    // Both root timers fire once: each is killed after its first tick.
    if (key == kTopShowTimer) {
        ::SetForegroundWindow(GetHWND());
        manager_.KillTimer(root, kTopShowTimer);
    } else if (key == kFinishCloseTimer) {
        // CloseWindow only requests the close, so the timer is still killed in this call.
        CloseWindow();
        manager_.KillTimer(root, kFinishCloseTimer);
    }
}
