// The main window's side of the pipeline's events: the progress text and bar, the failure
// dialogs and the way back to a start page, the finish page with its records, timers and
// the start of the installed program. UI thread only: events arrive as posted messages.
#include <windows.h>

#include <mmsystem.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "duilib/LabelUI.h"
#include "duilib/OptionUI.h"
#include "duilib/ProgressUI.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/TabLayoutUI.h"
#include "install/FailureCause.h"
#include "ui/InstallChecks.h"
#include "ui/InstallProgress.h"
#include "ui/InstallationRecords.h"
#include "ui/MainWnd.h"
#include "ui/MessageBoxWnd.h"
#include "ui/WaitBudget.h"
#include "utils/Folders.h"
#include "utils/Log.h"
#include "utils/NumberText.h"
#include "utils/TextConversion.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kNetworkTipSkin[] = L"NetworkTipWnd.xml";
constexpr wchar_t kPackageMessageCaption[] = L"消息";
constexpr wchar_t kInstallFailedText[] = L"安装失败";
constexpr wchar_t kFinishedBarImage[] = L"res\\mainWnd\\installPrg3.png";
// The failure step resets a bar that had gone this far.
constexpr int kResetAbovePercent = 69;
// The installed program starts this long after the address was opened.
constexpr DWORD kProgramStartDelayMs = 100;
constexpr std::size_t kLongestIgnoredAddress = 5;

// Reported delays are milliseconds for a system timer: negative, NaN or huge values become
// the nearest unsigned number, never undefined behaviour.
uint32_t ToDelay(double value) {
    if (std::isnan(value) || value <= 0)
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// Lets the window paint and take input for a moment, without letting a quit message slip.
void DispatchMessagesFor(HWND window, DWORD milliseconds) {
    const DWORD start = ::timeGetTime();
    MSG message{};
    while (::IsWindow(window)) {
        // One reading of the clock per pass, for the test and the wait alike.
        const DWORD remaining = WaitBudget::RemainingMs(start, ::timeGetTime(), milliseconds);
        if (remaining == 0)
            return;
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, remaining, QS_ALLINPUT);
            continue;
        }
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!CSkinManagerUI::TranslateMessage(&message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

}  // namespace

void CMainWnd::TakeInstallEvent() {
    bool more = false;
    const std::optional<InstallEvent> event = events_->TakeNext(more);
    // Before handling: a dialog opened for this event runs its own message loop, which
    // should go on with the events after it, in order.
    if (more)
        WakeEventWindow(GetHWND(), *events_);
    if (event)
        OnInstallEvent(*event);
}

void CMainWnd::OnInstallEvent(const InstallEvent& received) {
    const InstallEvent* event = &received;
    UTILS_LOG_LINE(L"run %u: %d %s %f [%s]", event->run, event->code,
                   Utils::ToWide(InstallEventName(event->code)).c_str(), event->value, event->text.c_str());
    // A failing package reports its error line and then its failed state: one failure, one
    // dialog. The first final event of a run decides; later ones, and every event of an
    // earlier run, are only logged.
    const InstallRun::Verdict verdict = run_.OnEvent(event->run, event->code);
    if (verdict == InstallRun::Verdict::Ignore) {
        UTILS_LOG_LINE(L"ignored: run %u is %hs", run_.Number(), RunPhaseName(run_.Phase()));
        return;
    }
    NoteRunEvent(runEnd_, event->code, event->value, event->text);
    if (verdict == InstallRun::Verdict::Decide) {
        if (event->code == DL_CODE_FAIL && pipeline) {
            const DownloadFailure failure = pipeline->LastDownloadFailure();
            runEnd_.probeResult = failure.probeResult;
            runEnd_.httpStatus = failure.httpStatus;
            // With several addresses, only the last one's failure tells why the run ended.
            runEnd_.digestMismatch = pipeline->LastDownloadDigestMismatch();
        }
        const FailureCause cause = ClassifyRunEnd(runEnd_);
        UTILS_LOG_LINE(L"run %u ended: %hs; address=[%s] event=%d result=%g status=%ld probe=%d text=[%s]",
                       event->run, FailureCauseName(cause), settings_.DownloadUrl.c_str(), event->code,
                       event->value, runEnd_.httpStatus, runEnd_.probeResult, event->text.c_str());
    }
    switch (event->code) {
        case DL_CODE_START:
            stopwatch.Start();
            break;
        case DL_CODE_PROGRESS:
            ShowProgress(InstallProgress::DownloadPercent(event->value, settings_.DownloadScale));
            break;
        case DL_CODE_FAIL:
            OnDownloadFailed();
            break;
        case IST_CODE_START:
            WriteInstallationRecords();
            break;
        case IST_CODE_PROGRESS:
            // Merged progress lines each still count as a step.
            for (int step = 0; step < event->repeats; ++step)
                installShare = InstallProgress::NextInstallShare(installShare, event->value);
            ShowProgress(InstallProgress::InstallPercent(installShare, settings_.DownloadScale));
            break;
        case INSTALL_SUCCESS:
            OnInstallFinished();
            break;
        case IST_CODE_FAIL:
            OnInstallFailed(event->text);
            break;
        case RPT_INST_PATH:
            installDir = event->text;
            break;
        case RPT_EXE_PATH:
            exePath = event->text;
            break;
        case RPT_UNINST_EP:
            uninstEpPath = event->text;
            break;
        case RPT_START_URL:
            startUrl = event->text;
            break;
        case RPT_STARTUP_STYLE:
            startupStyle = Utils::TruncateToInt32(event->value);
            break;
        case RPT_TOP_SHOW_DETENTION:
            topShowDelay = ToDelay(event->value);
            break;
        case RPT_FINISH_CLOSE_DETENTION:
            finishCloseDelay = ToDelay(event->value);
            break;
        case RPT_MESSAGE:
            ShowMessage(kMessageSkin, kPackageMessageCaption, event->text);
            break;
        case UNIST_CODE_FAIL:
        case UNIST_CODE_ERROR:
            OnUninstallFailed();
            break;
        default:
            break;
    }
}

void CMainWnd::ShowProgress(int percent) {
    if (!progressLb)
        return;
    const std::wstring* skinFormat = progressLb->GetCustomAttribute(L"userdata");
    const std::wstring_view format = InstallProgress::ChooseProgressFormat(
        skinFormat ? std::wstring_view(*skinFormat) : std::wstring_view(), stopwatch.ElapsedSeconds());
    progressLb->SetText(InstallProgress::FormatProgressText(format, percent));
    if (installPrg)
        installPrg->SetValue(percent);
}

void CMainWnd::OnDownloadFailed() {
    const int answer = ShowMessageBox(GetHWND(), kNetworkTipSkin);
    if (answer == kMessageBoxCancel) {  // "稍后再试"
        if (previousInstallFound)
            CloseWindow();
    } else if (answer == kMessageBoxOk) {  // "重新安装"
        if (startPage == kStartPage) {
            StartInstall(GetDefaultInstallDir(), true, true);
        } else if (startPage == kCustomPage) {
            StartInstall(GetCustomInstallDir(), IsSelected(createDSCb), IsSelected(createQSCb));
        }
    }
    // A restarted installation comes back to the progress page with its own "install".
    SelectPage(startPage);
}

void CMainWnd::OnInstallFailed(const std::wstring& text) {
    ShowMessage(kCentredMessageSkin, kTipCaption,
                text.empty() ? std::wstring_view(kInstallFailedText) : text);
    if (installPrg && installPrg->GetValue() > kResetAbovePercent) {
        if (progressLb)
            progressLb->SetText(InstallProgress::kResetText);
        installPrg->SetValue(0);
    }
    SelectPage(kStartPage);
}

void CMainWnd::OnUninstallFailed() {
    ShowMessage(InstallChecks::kProgramRunningMessage);
    SelectPage(startPage);
    if (previousInstallFound)
        CloseWindow();
}

void CMainWnd::OnInstallFinished() {
    if (installPrg) {
        installPrg->SetValue(100);
        if (Utils::IsFile(CSkinManagerUI::GetResourceFolder() + kFinishedBarImage)) {
            installPrg->SetForeImage(kFinishedBarImage);
            installPrg->Invalidate();
        }
    }
    if (softNameLbl) {
        softNameLbl->SetText(kProductDisplayName);
        softNameLbl->SetVisible(true);
    }
    SelectPage(kFinishPage);
    SaveInstallationToRegistry();
    WriteInstallationRecords();
    if (startupStyle == 1)
        LaunchProgram();
    CControlUI* root = manager_.GetRoot();
    if (topShowDelay != 0)
        manager_.SetTimer(root, kTopShowTimer, topShowDelay);
    if (finishCloseDelay != 0)
        manager_.SetTimer(root, kFinishCloseTimer, finishCloseDelay);
}

void CMainWnd::SaveInstallationToRegistry() {
    InstallationRecords::SaveInstallationToRegistry(installDir, uninstEpPath);
}

void CMainWnd::WriteInstallationRecords() {
    InstallationRecords::WriteInstallationRecords(installDir);
}

void CMainWnd::LaunchProgram() {
    if (startUrl.size() > kLongestIgnoredAddress)
        shellOpener_(startUrl, L"", SW_SHOWMAXIMIZED);
    if (!Utils::IsFile(exePath))
        return;
    DispatchMessagesFor(GetHWND(), kProgramStartDelayMs);
    shellOpener_(exePath, L"", SW_SHOWNORMAL);
}
