#pragma once
// Runs a real child process for end-to-end tests, optionally as its debugger so that the
// lines it writes to the debug output channel can be read, as a debug-output viewer would.

#include <windows.h>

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

// A visible top-level window of that class belonging to the process, or null.
HWND FindProcessWindow(DWORD processId, const std::wstring& className);

// "\"path\"" for a command line.
std::wstring Quoted(const std::wstring& path);
