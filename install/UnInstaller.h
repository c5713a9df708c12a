#pragma once
// Runs a copy of an old version's uninstaller silently and turns its report lines into
// events: 5002 (0.0) first, its own lines, then one outcome (5003, 5004 or 5005). Lines
// after the outcome still raise their progress. The outcome rule and the threads are those
// of ReportRunner.

#include <string>

#include "install/ReportRunner.h"

class CUnInstaller : public ReportRunner {
public:
    CUnInstaller(EventCallback callback, std::wstring uninstallerPath, std::wstring uninstallDir);
    ~CUnInstaller() override;

private:
    std::wstring BuildCommandLine() override;
    bool BeforeLaunch() override;
    ParsedReport ParseRead(std::string_view bytes, uint32_t& codePage) override;
    bool RaisesAfterOutcome() const override { return true; }
    const wchar_t* ChildName() const override { return L"uninstaller"; }

    const std::wstring uninstallerPath_;
    const std::wstring uninstallDir_;
};
