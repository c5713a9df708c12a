#pragma once
// Installs the NSIS sample package the way an earlier version of the product was installed,
// for the tests of updates and uninstallations.

#include <string>

#include "install/Installer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/TempFolder.h"

// True when the package reported its success.
inline bool InstallSamplePackage(const std::wstring& installDir) {
    EventRecorder recorder;
    CInstaller installer(recorder.Callback(),
                         PackageInto(Quoted(ExecutableFolder() + L"\\lumivane-package.exe"), installDir));
    installer.Start();
    installer.Wait();
    return !recorder.Codes().empty() && recorder.Codes().back() == INSTALL_SUCCESS;
}
