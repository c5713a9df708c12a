// Process entry: restrict DLL loading, take the single-instance guard, apply the command
// line over the settings loaded during static initialisation, run the window.
#include <windows.h>

#include "app/CommandLine.h"
#include "app/DllSearchPolicy.h"
#include "app/InstallerSettings.h"
#include "app/InstallerWindow.h"
#include "app/SilentInstallation.h"
#include "app/SingleInstanceGuard.h"
#include "download/SystemProxy.h"
#include "utils/Log.h"

namespace {

// Lets a crash reach the system's own error reporting.
LONG WINAPI ContinueSearch(EXCEPTION_POINTERS* /*exception*/) {
    return EXCEPTION_CONTINUE_SEARCH;
}

// One line with the effective settings, so that a distributor can check what a settings
// file and a command line add up to (any debug-output viewer shows it).
void LogSettings(const InstallerSettings& s) {
    UTILS_LOG_LINE(
        L"settings DownloadUrl=[%s] DownloadType=[%d] DownloadScale=[%f] IsCheckNet=[%d] "
        L"IsEnableAppSensors=[%d] InstCmd=[%s] DlAppNameSuffix=[%s] m_DlAppVersion=[%s] "
        L"languageIndex=[%d] installNew=[%d] silent=[%d] installDir=[%s] desktopShortcut=[%d] "
        L"quickLaunch=[%d] log=[%s] ProxyUser=[%s]",
        s.DownloadUrl.c_str(), s.DownloadType, s.DownloadScale, s.IsCheckNet ? 1 : 0,
        s.IsEnableAppSensors ? 1 : 0, s.InstCmd.c_str(), s.DlAppNameSuffix.c_str(), s.m_DlAppVersion.c_str(),
        s.languageIndex, s.installNew ? 1 : 0, s.silent ? 1 : 0, s.installDir.c_str(),
        s.desktopShortcut ? 1 : 0, s.quickLaunchShortcut ? 1 : 0, s.logPath.c_str(), s.ProxyUser.c_str());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    RestrictDllSearchToSystem32();
    ::SetUnhandledExceptionFilter(ContinueSearch);

    SingleInstanceGuard guard(L"Installer_Lumivane");
    guard.Acquire();
    if (!guard.handle) {
        return -1;  // another installer runs: nothing is shown, nothing is parsed
    }

    ParseCommandLine();
    const InstallerSettings& settings = g_installerSettings;
    SystemProxy::SetCredentials({settings.ProxyUser, settings.ProxyPassword});
    if (settings.silent) {
        // A silent run's log is its only report besides the exit code: without it, stop.
        const std::wstring logPath = settings.logPath.empty() ? DefaultSilentLogPath() : settings.logPath;
        if (!Utils::OpenLogFile(logPath)) {
            UTILS_LOG_LINE(L"cannot open the log file [%s]: error %lu", logPath.c_str(),
                           static_cast<unsigned long>(::GetLastError()));
            return ExitCodeOf(FailureCause::LogUnwritable);
        }
        LogSettings(settings);
        return ExitCodeOf(RunSilentInstallation(settings));
    }
    // The window runs without the file when it cannot be opened.
    if (!settings.logPath.empty() && !Utils::OpenLogFile(settings.logPath))
        UTILS_LOG_LINE(L"cannot open the log file [%s]: error %lu", settings.logPath.c_str(),
                       static_cast<unsigned long>(::GetLastError()));
    LogSettings(settings);

    RunInstallerWindow(instance);
    return 0;
}
