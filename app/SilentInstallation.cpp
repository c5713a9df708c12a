/*
 * Runs an installation without a window and turns its outcome into a FailureCause.
 * RunSilentInstallation makes its refusal checks one after another, logging each refusal and
 * returning it at once. It then starts the download-and-install pipeline with a RunWatcher's
 * callback and blocks until the first final event. The watcher gathers events from the pipeline's
 * threads under one mutex. The pipeline is destroyed before the results are read, and the
 * classified end decides whether the registry entry and the records for the reported folder are
 * written.
 */
#include "app/SilentInstallation.h"

#include <windows.h>

#include <objbase.h>

#include <condition_variable>
#include <mutex>

#include "install/DownloadInstaller.h"
#include "ui/InstallChecks.h"
#include "ui/InstallationRecords.h"
#include "utils/Folders.h"
#include "utils/HardDiskManager.h"
#include "utils/Log.h"
#include "utils/NetworkCheck.h"
#include "utils/NetworkVerdict.h"
#include "utils/StringUtils.h"
#include "utils/WideFormat.h"

namespace {

// What the pipeline reports, gathered from its workers for the main thread.
class RunWatcher {
public:
    // The download type is kept in the run's end record so that ClassifyRunEnd can weigh it later.
    explicit RunWatcher(long downloadType) { end_.downloadType = downloadType; }

    EventCallback Callback() {
        // The lambda holds this, so the watcher must outlive the pipeline; a null text becomes
        // empty text.
        return [this](int32_t code, double value, const wchar_t* text) {
            OnEvent(code, value, text ? text : L"");
        };
    }

    // Blocks until the run's first final event.
    void WaitForEnd() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers an end reported before the wait began and also spurious wakeups; a
        // finalCode of 0 means no final event has arrived yet.
        ended_.wait(lock, [this] { return end_.finalCode != 0; });
    }

    RunEnd End() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return end_;
    }
    std::wstring FinalText() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return finalText_;
    }
    std::wstring InstallPath() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return installPath_;
    }
    std::wstring UninstEp() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return uninstEp_;
    }
    bool InstallingStarted() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return installingStarted_;
    }

private:
    void OnEvent(int32_t code, double value, const std::wstring& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first final event decides, as in the window.
        if (NoteRunEvent(end_, code, value, text)) {
            // Only the deciding event's text is kept; later events still update the fields below.
            finalText_ = text;
            ended_.notify_all();
        }
        switch (code) {
            case IST_CODE_START:
                installingStarted_ = true;
                break;
            case RPT_INST_PATH:
                installPath_ = text;
                break;
            case RPT_UNINST_EP:
                uninstEp_ = text;
                break;
            default:
                break;
        }
    }

    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    RunEnd end_;
    std::wstring finalText_;
    std::wstring installPath_;
    std::wstring uninstEp_;
    bool installingStarted_ = false;
};

FailureCause CauseOfRefusal(InstallChecks::StartRefusal refusal) {
    switch (refusal) {
        case InstallChecks::StartRefusal::ProgramRunning:
            return FailureCause::ProductRunning;
        case InstallChecks::StartRefusal::InvalidPath:
            return FailureCause::FolderUnusable;
        case InstallChecks::StartRefusal::LowDiskSpace:
            return FailureCause::DiskFull;
        case InstallChecks::StartRefusal::None:
            break;
    }
    return FailureCause::None;
}

bool NetworkIsUsable() {
    // The network check runs under a COM apartment of its own. CoUninitialize balances only a
    // successful initialisation, S_FALSE included, and never an apartment of another mode.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const uint32_t result = Utils::CheckNetwork();
    if (SUCCEEDED(com))
        ::CoUninitialize();
    UTILS_LOG_LINE(L"network check: 0x%08X", result);
    return Utils::IsNetworkUsable(result);
}

FailureCause Refused(FailureCause cause, const wchar_t* what) {
    UTILS_LOG_LINE(L"silent installation refused: %hs (%s); exit code %d", FailureCauseName(cause), what,
                   ExitCodeOf(cause));
    return cause;
}

}  // namespace

std::wstring DefaultSilentLogPath() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    using Utils::PaddedDecimalText;
    const std::wstring name = L"LumivaneSetup-" + PaddedDecimalText(now.wYear, 4) +
                              PaddedDecimalText(now.wMonth, 2) + PaddedDecimalText(now.wDay, 2) + L"-" +
                              PaddedDecimalText(now.wHour, 2) + PaddedDecimalText(now.wMinute, 2) +
                              PaddedDecimalText(now.wSecond, 2) + L".log";
    // The name's fields are zero-padded: an hour of 9 and a minute of 7 give "0907" before the
    // seconds.
    return InstallChecks::JoinPath(Utils::GetTempFolder(), name);
}

FailureCause RunSilentInstallation(const InstallerSettings& settings) {
    const InstallChecks::SavedInstallation saved = InstallChecks::ReadSavedInstallation();
    const bool previousFound = InstallChecks::IsPreviousInstallation(saved.installPath);
    // Refuses when an earlier installation is found and the check asks to show that the product
    // runs and close.
    if (previousFound && InstallChecks::CheckExistingInstallation(previousFound, settings.installNew) ==
                             InstallChecks::ExistingInstallStep::ShowRunningAndClose)
        return Refused(FailureCause::ProductRunning, L"the installed product runs");

    bool userIsAdmin = false;
    bool processIsAdmin = false;
    // Both administrator flags are passed by reference here, and the pipeline receives them later.
    const std::wstring defaultDir = InstallChecks::GetDefaultInstallDir(saved, userIsAdmin, processIsAdmin);
    // An earlier installation is updated where it is, unless the distributor named a folder,
    // which is taken as the custom page takes a typed one.
    std::wstring dir;
    if (!settings.installDir.empty())
        dir = InstallChecks::GetCustomInstallDir(defaultDir, settings.installDir);
    else
        dir = previousFound ? saved.installPath : defaultDir;

    const InstallChecks::StartDecision running =
        InstallChecks::CheckRunningPrograms(settings.installNew, previousFound);
    if (!running.Proceeds())
        return Refused(CauseOfRefusal(running.refusal), running.message->text);
    Utils::HardDiskManager disk;
    const InstallChecks::StartDecision folder = InstallChecks::PrepareInstallFolder(dir, disk);
    if (!folder.Proceeds())
        return Refused(CauseOfRefusal(folder.refusal), dir.c_str());
    if (settings.IsCheckNet && !NetworkIsUsable())
        return Refused(FailureCause::NoNetwork, L"the network check");

    // The earlier uninstaller is handed over only when the override is not disabled for the saved
    // and chosen folders; otherwise the pipeline gets empty text.
    const std::wstring oldUninstaller =
        InstallChecks::IsOverrideDisabled(saved.installPath, dir) ? std::wstring() : saved.uninstEp;
    // Declared outside the block below, so it outlives the pipeline whose threads call it.
    RunWatcher watcher(settings.DownloadType);
    DownloadInstallerOptions options;
    options.downloadType = settings.DownloadType;
    options.installNew = settings.installNew;
    options.extraArguments = settings.InstCmd;
    DownloadFailure failure;
    bool lastAddressMismatch = false;
    {
        CDownloadInstaller pipeline(watcher.Callback(), options);
        pipeline.SetParams(settings.DownloadUrl, oldUninstaller, dir, settings.desktopShortcut,
                           settings.quickLaunchShortcut, userIsAdmin, processIsAdmin, std::wstring());
        pipeline.Start();
        watcher.WaitForEnd();
        // The failure details are read after the end but while the pipeline still exists.
        failure = pipeline.LastDownloadFailure();
        lastAddressMismatch = pipeline.LastDownloadDigestMismatch();
    }  // the pipeline's work, the package's removal included, is over here

    RunEnd end = watcher.End();
    // The pipeline's probe result and HTTP status complete the record that ClassifyRunEnd reads.
    end.probeResult = failure.probeResult;
    end.httpStatus = failure.httpStatus;
    // With several addresses, only the last one's failure tells why the run ended.
    if (end.finalCode == DL_CODE_FAIL)
        end.digestMismatch = lastAddressMismatch;
    const FailureCause cause = ClassifyRunEnd(end);
    // The folder the pipeline reported wins over the chosen one.
    std::wstring installDir = watcher.InstallPath().empty() ? dir : watcher.InstallPath();
    // Records go to the chosen folder once installing has begun, even when the run then fails; a
    // success writes them again, to the reported folder, together with the registry entry.
    if (watcher.InstallingStarted())
        InstallationRecords::WriteInstallationRecords(dir);
    if (cause == FailureCause::None) {
        std::wstring uninstEp = watcher.UninstEp();
        InstallationRecords::SaveInstallationToRegistry(installDir, uninstEp);
        InstallationRecords::WriteInstallationRecords(installDir);
    }
    UTILS_LOG_LINE(
        L"silent installation: %hs; exit code %d; address=[%s] event=%d result=%g text=[%s] folder=[%s]",
        FailureCauseName(cause), ExitCodeOf(cause), settings.DownloadUrl.c_str(), end.finalCode, end.value,
        watcher.FinalText().c_str(), installDir.c_str());
    return cause;
}
