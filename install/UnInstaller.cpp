#include "install/UnInstaller.h"

#include <windows.h>

#include "install/InstallCommandLines.h"
#include "utils/ProcessHelpers.h"

CUnInstaller::CUnInstaller(EventCallback callback, std::wstring uninstallerPath, std::wstring uninstallDir)
    : ReportRunner(std::move(callback), {UNIST_CODE_SUCCESS, UNIST_CODE_FAIL}, L"UnInstaller"),
      uninstallerPath_(std::move(uninstallerPath)),
      uninstallDir_(std::move(uninstallDir)) {}

CUnInstaller::~CUnInstaller() {
    Stop();
}

std::wstring CUnInstaller::BuildCommandLine() {
    std::wstring consoleUser;
    if (!Utils::GetConsoleUserName(consoleUser))
        consoleUser.clear();
    const bool userIsAdmin = !consoleUser.empty() && Utils::IsUserAdmin(consoleUser);
    return BuildUninstallerCommandLine(uninstallerPath_, userIsAdmin, Utils::IsProcessAdmin(), uninstallDir_);
}

bool CUnInstaller::BeforeLaunch() {
    if (::GetFileAttributesW(uninstallerPath_.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Raise(UNIST_CODE_FAIL, 1.0, L"可执行卸载文件不存在");
        return false;
    }
    Raise(UNIST_CODE_PROGRESS, 0.0, L"");
    return true;
}

ParsedReport CUnInstaller::ParseRead(std::string_view bytes, uint32_t& codePage) {
    return ParseUninstallerRead(bytes, codePage);
}
