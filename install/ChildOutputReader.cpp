#include "install/ChildOutputReader.h"

#include <windows.h>

void ReadChildOutput(Utils::ChildProcess& child, const std::function<void(const char*, size_t)>& onRead,
                     const std::atomic<bool>& stop) {
    // Idle pause between looks at the pipe; output that keeps coming is read at once.
    constexpr DWORD kIdlePauseMs = 100;
    // After the child's end, the pipe is drained of what it wrote before it ended, which
    // takes far less than this. A grandchild that inherited the pipe may go on writing
    // without pause, so the pipe may never run empty: its output is not the child's
    // report, and reading stops once this time is up.
    constexpr ULONGLONG kDrainAfterEndMs = 1000;
    char buffer[kReportReadSize];
    bool childEnded = false;
    ULONGLONG endedAt = 0;
    while (!stop) {
        bool pipeClosed = false;
        const size_t got = child.ReadAvailable(buffer, sizeof buffer, pipeClosed);
        if (got > 0) {
            onRead(buffer, got);
        }
        if (pipeClosed) {
            return;
        }
        if (childEnded) {
            if (got == 0 || ::GetTickCount64() - endedAt >= kDrainAfterEndMs) {
                return;
            }
            continue;
        }
        // Looked at after every read, not only after an empty one: a pipe that never runs
        // empty must not keep the reader from seeing the end. The passes after it still
        // drain what the child wrote just before it ended.
        childEnded = child.HasEnded();
        if (childEnded) {
            endedAt = ::GetTickCount64();
        } else if (got == 0) {
            ::Sleep(kIdlePauseMs);
        }
    }
}
