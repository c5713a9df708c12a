#pragma once
// Runs a real child process for end-to-end tests, optionally as its debugger so that the
// lines it writes to the debug output channel can be read, as a debug-output viewer would.

#include <windows.h>

#include "utils/UniqueHandle.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ChildOptions {
    std::vector<std::wstring> extraEnvironment;  // "NAME=value", added to ours
    bool captureDebugOutput = true;
    DWORD timeoutMs = 60000;  // a child still running then is killed and the result says so
    // When set, a visible top-level window of this class in the child is asked to close
    // (WM_CLOSE, as the system's close does) once it is up: for programs that show a window
    // and run until the user closes it.
    std::wstring closeWindowClass;
    // Called with the child's process id once it has been created.
    std::function<void(DWORD processId)> onStart;
};

struct ChildResult {
    bool started = false;
    DWORD startError = 0;  // GetLastError() of a start that failed
    bool timedOut = false;
    DWORD exitCode = 0;
    std::vector<std::wstring> debugLines;
    // Threads the child named for its debugger: thread id and name.
    std::vector<std::pair<DWORD, std::string>> threadNames;

    int ExitCode() const { return static_cast<int>(exitCode); }
    // The first debug line containing text, or empty.
    std::wstring LineWith(const std::wstring& text) const;
};

ChildResult RunChild(const std::wstring& application, const std::wstring& commandLine,
                     const ChildOptions& options = {});

// A child that runs on its own while the test goes on: its handles, or why it did not start.
struct StartedChild {
    Utils::UniqueHandle process;
    Utils::UniqueHandle thread;
    DWORD processId = 0;
    DWORD error = 0;  // GetLastError() of a start that failed

    bool Started() const { return process != nullptr; }
};

// Starts application with that command line. When output is given, the child inherits it
// as its standard output and error (it must be an inheritable handle).
StartedChild StartChild(const std::wstring& application, const std::wstring& commandLine,
                        HANDLE output = nullptr);

// "GetLastError() = 2: The system cannot find the file specified." for assertion messages,
// so that a failed system call in a test says why.
std::string SystemErrorText(DWORD code);

// A visible top-level window of that class belonging to the process, or null.
HWND FindProcessWindow(DWORD processId, const std::wstring& className);

// "\"path\"" for a command line.
std::wstring Quoted(const std::wstring& path);
