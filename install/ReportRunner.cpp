#include "install/ReportRunner.h"

#include <memory>
#include <utility>

#include "install/ChildOutputReader.h"
#include "utils/ChildProcess.h"
#include "utils/Exception.h"
#include "utils/Log.h"
#include "utils/TextConversion.h"

bool IsRunnerOutcome(int32_t code) {
    return code == INSTALL_SUCCESS || code == IST_CODE_FAIL || code == UNIST_CODE_SUCCESS ||
           code == UNIST_CODE_FAIL || code == UNIST_CODE_ERROR;
}

ReportRunner::ReportRunner(EventCallback callback, Codes codes, std::wstring threadName)
    : callback_(std::move(callback)), codes_(codes), threadName_(std::move(threadName)) {}

ReportRunner::~ReportRunner() {
    Stop();
}

void ReportRunner::Stop() {
    stopping_ = true;
    worker_.Stop();
}

void ReportRunner::Wait() {
    worker_.Join();
}

void ReportRunner::Start(VerifiedFile program) {
    std::wstring commandLine = BuildCommandLine();
    // A worker's body must be copyable; the file goes to the one run that takes it.
    auto held = std::make_shared<VerifiedFile>(std::move(program));
    if (!worker_.Start(threadName_, [this, commandLine = std::move(commandLine), held] {
            Run(commandLine, std::move(*held));
        })) {
        held->Release();
        Raise(codes_.failure, 2.0, L"");
    }
}

void ReportRunner::Raise(int32_t code, double value, const wchar_t* text) const {
    if (callback_)
        callback_(code, value, text);
}

void ReportRunner::RaiseRead(std::string_view bytes, uint32_t& codePage, bool& decided) {
    const bool decidedBefore = decided;
    const ParsedReport report = ParseRead(bytes, codePage);
    if (decidedBefore && !RaisesAfterOutcome())
        return;
    for (const ReportLineEvent& event : report.events) {
        if (IsRunnerOutcome(event.code)) {
            if (decided) {
                UTILS_LOG_LINE(L"%s: a later final line ignored (%d)", ChildName(), event.code);
                continue;
            }
            decided = true;
        }
        if (event.key == L"ExePath=")
            UTILS_LOG(L"ExePath: %s", event.text.c_str());
        Raise(event.code, event.value, event.text.c_str());
    }
}

void ReportRunner::Run(const std::wstring& commandLine, VerifiedFile program) {
    if (!BeforeLaunch())
        return;
    Utils::ChildProcess child;
    try {
        child.CreatePipes();
        child.Launch(commandLine);
        // Started from the file that was checked; the running program is the system's to
        // protect from here on.
        program.Release();
    } catch (const Utils::Exception& error) {
        program.Release();
        UTILS_LOG_LINE(L"cannot start the %s (%s, error %ld): %s", ChildName(),
                       Utils::ToWide(error.what()).c_str(), static_cast<long>(::GetLastError()),
                       commandLine.c_str());
        Raise(codes_.failure, 2.0, L"");
        return;
    }
    uint32_t codePage = 0;
    bool decided = false;
    ReadChildOutput(
        child,
        [&](const char* bytes, size_t count) {
            RaiseRead(std::string_view(bytes, count), codePage, decided);
        },
        stopping_);
    if (stopping_) {
        if (!child.HasEnded())
            UTILS_LOG_LINE(L"the %s is left to finish on its own", ChildName());
        return;  // nothing is reported after the owner began to stop us
    }
    child.WaitForEnd();
    child.Release();
    if (!decided)
        Raise(codes_.success, 1.0, L"");
}
