#pragma once
// Runs the downloaded package silently and turns its report lines into events: 2001 and
// 2002 (0.0) first, the package's own lines, then one outcome (2003 or 2004). The outcome
// rule and the threads are those of ReportRunner.

#include <string>

#include "install/InstallCommandLines.h"
#include "install/ReportRunner.h"

class CInstaller : public ReportRunner {
public:
    CInstaller(EventCallback callback, InstallerCommand command);
    ~CInstaller() override;

    const InstallerCommand& Command() const { return command_; }

private:
    std::wstring BuildCommandLine() override;
    bool BeforeLaunch() override;
    ParsedReport ParseRead(std::string_view bytes, uint32_t& codePage) override;
    bool RaisesAfterOutcome() const override { return false; }
    const wchar_t* ChildName() const override { return L"package"; }

    const InstallerCommand command_;
};
