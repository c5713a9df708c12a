#pragma once
// An installation without a window, for scripts and management tools: the window's checks
// in the window's order (a running product, the folder, free space, the network when
// IsCheckNet is on), an earlier installation updated as "安装最新版本" updates it, the
// same pipeline with the same settings, and the finish page's records. Nothing is shown,
// nothing is asked, the product is not started. The outcome is a FailureCause, which the
// process turns into its exit code; one log line names it.

#include <string>

#include "app/InstallerSettings.h"
#include "install/FailureCause.h"

FailureCause RunSilentInstallation(const InstallerSettings& settings);

// "%TEMP%\LumivaneSetup-YYYYMMDD-HHMMSS.log", the log of a silent run without -log.
std::wstring DefaultSilentLogPath();
