// gtest's main for windows_tests, plus helper roles that tests start as child processes:
//   --hold-mutex NAME EVENT   create the named mutex, signal EVENT (when not empty), then
//                             wait to be killed
//   --log-line TEXT           write TEXT through the log writer, then exit 0
//   --log-to FILE COUNT       log COUNT numbered lines into FILE as well, then end the
//                             process abruptly, as a kill would (exit code 9)
//   --name-threads            run a worker named "UnInstaller", then one without a name
//   --frame-missing-skin      create a frame whose description is missing (ends with 1)
//   --frame-show SKIN MS      show SKIN as a real frame with its shadow for MS milliseconds
//   --frame-dpi               measure the main window and a dialog at the session's DPI
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/FrameRoles.h"
#include "utils/Log.h"
#include "utils/Thread.h"

namespace {

int HoldMutex(const wchar_t* mutexName, const wchar_t* eventName) {
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, mutexName);
    if (!mutex)
        return 2;
    if (*eventName) {
        HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
        if (!ready)
            return 2;
        ::SetEvent(ready);
    }
    ::Sleep(INFINITE);
    return 0;
}

int LogLine(const wchar_t* text) {
    UTILS_LOG_LINE(L"%s", text);
    return 0;
}

int LogToFileAndDie(const wchar_t* file, const wchar_t* count) {
    if (!Utils::OpenLogFile(file))
        return 2;
    const int lines = _wtoi(count);
    for (int i = 0; i < lines; ++i)
        UTILS_LOG_LINE(L"line %d of the killed process", i);
    ::TerminateProcess(::GetCurrentProcess(), 9);
    return 3;
}

int NameThreads() {
    for (const wchar_t* name : {L"UnInstaller", L""}) {
        std::unique_ptr<Utils::Thread> worker;
        Utils::StartThread(worker, nullptr, name, [](void*) { return 0u; });
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--hold-mutex")
        return HoldMutex(argv[2], argv[3]);
    if (argc == 2 && std::wstring(argv[1]) == L"--name-threads")
        return NameThreads();
    if (argc == 3 && std::wstring(argv[1]) == L"--log-line")
        return LogLine(argv[2]);
    if (argc == 4 && std::wstring(argv[1]) == L"--log-to")
        return LogToFileAndDie(argv[2], argv[3]);
    if (argc == 2 && std::wstring(argv[1]) == L"--frame-missing-skin")
        return RunFrameMissingSkinRole();
    if (argc == 2 && std::wstring(argv[1]) == L"--frame-dpi")
        return RunFrameDpiRole();
    if (argc == 4 && std::wstring(argv[1]) == L"--frame-show")
        return RunFrameShowRole(argv[2], argv[3]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
