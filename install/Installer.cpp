#include "install/Installer.h"

CInstaller::CInstaller(EventCallback callback, InstallerCommand command)
    : ReportRunner(std::move(callback), {INSTALL_SUCCESS, IST_CODE_FAIL}, L"ABDEF"),
      command_(std::move(command)) {}

CInstaller::~CInstaller() {
    Stop();
}

std::wstring CInstaller::BuildCommandLine() {
    return BuildInstallerCommandLine(command_);
}

bool CInstaller::BeforeLaunch() {
    Raise(IST_CODE_START, 0.0, L"");
    Raise(IST_CODE_PROGRESS, 0.0, L"");
    return true;
}

ParsedReport CInstaller::ParseRead(std::string_view bytes, uint32_t& codePage) {
    return ParseInstallerRead(bytes, codePage);
}
