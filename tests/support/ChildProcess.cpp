/*
 * Starts child processes for tests and watches each one until it ends. RunChild builds an
 * environment block and a writable command line. It then either waits on the process handle or,
 * when debug output is captured, acts as the child's debugger in DebugUntilExit, which gathers
 * debug strings and thread names into the ChildResult. Both waits poll every kWindowLookMs, so
 * that CloseChildWindows can post WM_CLOSE to a window of the requested class, and both kill the
 * child once timeoutMs has passed. StartChild only creates the process and hands its handles to
 * the caller.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>

#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"
#include "utils/Utf8.h"

namespace {

// Copies the current environment entry by entry, each with its terminator, then appends each extra
// entry with its own, and ends the block with one more. An extra whose name is already set is not
// merged: both entries end up in the block.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::wstring>& extra) {
    std::vector<wchar_t> block;
    wchar_t* current = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = current; entry && *entry; entry += wcslen(entry) + 1) {
        block.insert(block.end(), entry, entry + wcslen(entry) + 1);
    }
    ::FreeEnvironmentStringsW(current);
    for (const std::wstring& entry : extra) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// nDebugStringLength is taken as a count of characters. ReadProcessMemory may read fewer bytes
// than asked, so the text is cut to what it reports as read.
std::wstring ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    const size_t units = info.nDebugStringLength;
    if (units == 0)
        return {};
    if (info.fUnicode) {
        std::wstring text(units, L'\0');
        SIZE_T read = 0;
        ::ReadProcessMemory(process, info.lpDebugStringData, text.data(), units * sizeof(wchar_t), &read);
        text.resize(read / sizeof(wchar_t));
        // The Unicode text stops at its first null, which drops the terminator counted in the
        // length.
        return text.substr(0, text.find(L'\0'));
    }
    std::string text(units, '\0');
    SIZE_T read = 0;
    ::ReadProcessMemory(process, info.lpDebugStringData, text.data(), units, &read);
    text.resize(read);
    return Utils::ToWide(text);
}

constexpr DWORD kSetThreadNameException = 0x406D1388;

// Reads at most 255 bytes. The zeroed buffer and strnlen end the name at its first null or at the
// bytes read, whichever comes first.
std::string ReadNarrowString(HANDLE process, ULONG_PTR address) {
    char buffer[256] = {};
    SIZE_T read = 0;
    ::ReadProcessMemory(process, reinterpret_cast<const void*>(address), buffer, sizeof buffer - 1, &read);
    return std::string(buffer, strnlen(buffer, read));
}

// How often a child's windows are looked for while it runs.
constexpr DWORD kWindowLookMs = 200;

// An empty class name turns closing off. Otherwise only the first matching window that
// FindProcessWindow finds gets WM_CLOSE.
void CloseChildWindows(DWORD processId, const std::wstring& className) {
    if (className.empty())
        return;
    if (HWND window = FindProcessWindow(processId, className))
        ::PostMessageW(window, WM_CLOSE, 0, 0);
}

// Pumps debug events until the child exits; lines it writes to the debug channel are kept.
void DebugUntilExit(const PROCESS_INFORMATION& process, const ChildOptions& options, ChildResult& result) {
    // Both the deadline and the next look are absolute tick counts, so the wait below runs until
    // whichever comes first. With a 60000 ms timeout and a look due in 200 ms, the wait is 200 ms.
    const ULONGLONG deadline = ::GetTickCount64() + options.timeoutMs;
    ULONGLONG nextLook = ::GetTickCount64() + kWindowLookMs;
    bool initialBreakpointSeen = false;
    while (true) {
        DEBUG_EVENT event{};
        const ULONGLONG now = ::GetTickCount64();
        // Killing the child does not end the loop: events keep being continued until its exit
        // event arrives.
        if (!result.timedOut && now >= deadline) {
            result.timedOut = true;
            ::TerminateProcess(process.hProcess, 0xDEAD);
        }
        if (!result.timedOut && now >= nextLook) {
            CloseChildWindows(process.dwProcessId, options.closeWindowClass);
            nextLook = now + kWindowLookMs;
        }
        // After a timeout each wait lasts one second, and a wait with no event then ends the
        // function even if no exit event was seen.
        const DWORD wait = result.timedOut ? 1000 : static_cast<DWORD>(std::min(deadline, nextLook) - now);
        if (!::WaitForDebugEvent(&event, wait)) {
            if (result.timedOut)
                return;
            continue;
        }
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                // A debugger is handed these file handles with the events and must close them.
                Utils::HandleCloser{}(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                Utils::HandleCloser{}(event.u.LoadDll.hFile);
                break;
            case OUTPUT_DEBUG_STRING_EVENT:
                result.debugLines.push_back(ReadDebugString(process.hProcess, event.u.DebugString));
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The loader's breakpoint is ours to swallow; every other exception is the
                // child's own business (for example the thread-naming exception).
                if (!initialBreakpointSeen &&
                    event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                    // Only the first breakpoint is continued with DBG_CONTINUE. Later ones go back
                    // to the child as unhandled.
                    initialBreakpointSeen = true;
                } else if (event.u.Exception.ExceptionRecord.ExceptionCode == kSetThreadNameException &&
                           event.u.Exception.ExceptionRecord.NumberParameters >= 3) {
                    const ULONG_PTR* info = event.u.Exception.ExceptionRecord.ExceptionInformation;
                    // ExceptionInformation[1] holds the address of the narrow name, and the low 32
                    // bits of [2] hold the thread id. The exception is still passed on unhandled.
                    result.threadNames.emplace_back(static_cast<DWORD>(info[2] & 0xFFFFFFFF),
                                                    ReadNarrowString(process.hProcess, info[1]));
                    continueStatus = DBG_EXCEPTION_NOT_HANDLED;
                } else {
                    continueStatus = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            default:
                break;
        }
        // Only the exit of this child ends the loop. Its exit code is recorded first, and
        // ContinueDebugEvent still runs for that last event.
        const bool exited =
            event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT && event.dwProcessId == process.dwProcessId;
        if (exited)
            result.exitCode = event.u.ExitProcess.dwExitCode;
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        if (exited)
            return;
    }
}

struct WindowSearch {
    DWORD processId;
    const std::wstring* className;
    HWND found = nullptr;
};

// Returning FALSE stops EnumWindows at the first match. Class names of 128 characters or more come
// back truncated and so never match.
BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t name[128] = {};
    if (owner == search->processId && ::IsWindowVisible(window) && ::GetClassNameW(window, name, 128) &&
        *search->className == name) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindProcessWindow(DWORD processId, const std::wstring& className) {
    WindowSearch search{processId, &className};
    ::EnumWindows(&MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// An empty text matches the first line, since finding an empty string returns 0.
std::wstring ChildResult::LineWith(const std::wstring& text) const {
    for (const auto& line : debugLines) {
        if (line.find(text) != std::wstring::npos)
            return line;
    }
    return {};
}

std::wstring Quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

ChildResult RunChild(const std::wstring& application, const std::wstring& commandLine,
                     const ChildOptions& options) {
    ChildResult result;
    std::vector<wchar_t> environment = EnvironmentBlock(options.extraEnvironment);
    std::vector<wchar_t> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const DWORD flags =
        CREATE_UNICODE_ENVIRONMENT | (options.captureDebugOutput ? DEBUG_ONLY_THIS_PROCESS : 0);
    if (!::CreateProcessW(application.c_str(), mutableCommandLine.data(), nullptr, nullptr, FALSE, flags,
                          environment.data(), nullptr, &startup, &process)) {
        result.startError = ::GetLastError();
        return result;
    }
    result.started = true;
    // onStart runs right after creation, before any wait or debug event is handled.
    if (options.onStart)
        options.onStart(process.dwProcessId);
    Utils::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
    if (options.captureDebugOutput) {
        DebugUntilExit(process, options, result);
    } else {
        const ULONGLONG deadline = ::GetTickCount64() + options.timeoutMs;
        while (::WaitForSingleObject(process.hProcess, kWindowLookMs) == WAIT_TIMEOUT) {
            // The unlimited wait after TerminateProcess makes sure the exit code read below is the
            // one it set.
            if (::GetTickCount64() >= deadline) {
                result.timedOut = true;
                ::TerminateProcess(process.hProcess, 0xDEAD);
                ::WaitForSingleObject(process.hProcess, INFINITE);
                break;
            }
            CloseChildWindows(process.dwProcessId, options.closeWindowClass);
        }
    }
    // In debug mode a normal exit already gave its code through the exit event. After a timeout
    // the code is read from the process instead.
    if (!options.captureDebugOutput || result.timedOut) {
        ::GetExitCodeProcess(process.hProcess, &result.exitCode);
    }
    return result;
}

// Handles are inherited only when output is given. On failure error is set and process stays
// empty, so Started() is false.
StartedChild StartChild(const std::wstring& application, const std::wstring& commandLine, HANDLE output) {
    std::vector<wchar_t> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION process{};
    StartedChild child;
    if (!::CreateProcessW(application.c_str(), mutableCommandLine.data(), nullptr, nullptr, output != nullptr,
                          0, nullptr, nullptr, &startup, &process)) {
        child.error = ::GetLastError();
        return child;
    }
    child.process.reset(process.hProcess);
    child.thread.reset(process.hThread);
    child.processId = process.dwProcessId;
    return child;
}

// FormatMessageW allocates the buffer, which is freed with LocalFree. The line break and spaces at
// its end are trimmed, and a code with no system text gives only the number.
std::string SystemErrorText(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length ? std::wstring(message, length) : L"";
    if (message)
        ::LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return "GetLastError() = " + std::to_string(code) + (text.empty() ? "" : ": " + Utils::EncodeUtf8(text));
}
