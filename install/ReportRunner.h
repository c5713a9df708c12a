#pragma once
// What the package runner and the uninstaller runner share: a child started hidden with
// its standard output on a pipe, the pipe read without blocking, each read parsed by the
// report protocol, and one outcome per run.
//
// The rule for the outcome: the first final line of a run ("State=" or "Error=") decides
// it. The lines after it in the same read still raise their other events (a package may
// name its paths after its state); a later final line, in the same read or a later one,
// is read and ignored. A child that ends without a final line succeeded. Exactly one
// final event is raised per run, whatever the child writes.
//
// Threads: Start runs on the owner's thread or inside a callback; every event of a run
// is raised on the worker. Start while a run goes on waits for it to end. Stopping: a run
// ends when the child ends (there is no time limit). Destruction does not wait for the
// child: it stops reading (a child that goes on writing then gets a broken pipe), lets
// the child finish on its own, and joins the worker. A package that reported its outcome
// and keeps running cannot hold its owner's thread that way.
// Joining: the destructor and Wait join the worker; Start joins an earlier one.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "download/VerifiedFile.h"
#include "install/ReportProtocol.h"
#include "utils/InstallEvents.h"
#include "utils/WorkerLifecycle.h"

class ReportRunner {
public:
    ReportRunner(const ReportRunner&) = delete;
    ReportRunner& operator=(const ReportRunner&) = delete;

    // Starts a run on a new worker. When the worker cannot be started, the run's failure
    // (value 2.0, as for a child that cannot start) is raised here, on the caller's thread.
    // `program`, the child's verified file when there is one, stays held until the child
    // has been started (or could not be), and is closed on every path.
    void Start(VerifiedFile program = {});

    // Waits until the current run has raised its outcome and its child has ended.
    void Wait();

protected:
    struct Codes {
        int32_t success;  // raised with 1.0 when the child ends without a final line
        int32_t failure;  // raised with 2.0 when the child cannot be started
    };

    ReportRunner(EventCallback callback, Codes codes, std::wstring threadName);
    // Joins the worker; a subclass's destructor must call Stop first, since the worker
    // calls its virtual functions.
    virtual ~ReportRunner();
    void Stop();

    void Raise(int32_t code, double value, const wchar_t* text) const;

    // The command line of the next run, built on the caller's thread of Start.
    virtual std::wstring BuildCommandLine() = 0;
    // Raised before the child starts; false ends the run there (its outcome raised).
    virtual bool BeforeLaunch() = 0;
    // One read of the child's output, parsed with the code page carried across reads.
    virtual ParsedReport ParseRead(std::string_view bytes, uint32_t& codePage) = 0;
    // Whether reads after the deciding one still raise their other events.
    virtual bool RaisesAfterOutcome() const = 0;
    virtual const wchar_t* ChildName() const = 0;  // for the log: "package" or "uninstaller"

private:
    void Run(const std::wstring& commandLine, VerifiedFile program);
    // Raises a read's events under the outcome rule; true once the outcome is decided.
    void RaiseRead(std::string_view bytes, uint32_t& codePage, bool& decided);

    EventCallback callback_;
    Codes codes_;
    std::wstring threadName_;
    std::atomic<bool> stopping_{false};
    Utils::WorkerLifecycle worker_;
};

// True for the codes that end a run of a runner: its success and its failures.
bool IsRunnerOutcome(int32_t code);
