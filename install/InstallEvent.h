#pragma once
// The message that wakes the window when the pipeline has queued events for it, and the
// callback that queues them. The window takes the events from its InstallEventQueue.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "install/InstallEventQueue.h"
#include "utils/InstallEvents.h"

constexpr UINT WM_INSTALL_EVENT = WM_USER + 1000;
static_assert(WM_INSTALL_EVENT == 2024);

// Sends the window its wake-up. A post fails when the window is gone (the queue then
// goes with its last owner) or when its thread's message queue is full; in that case the
// post is tried again for a while, since the event may be the run's last.
inline void WakeEventWindow(HWND window, InstallEventQueue& queue) {
    constexpr int kAttempts = 250;
    constexpr DWORD kPauseMs = 20;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (::PostMessageW(window, WM_INSTALL_EVENT, 0, 0))
            return;
        if (!::IsWindow(window))
            break;
        ::Sleep(kPauseMs);
    }
    queue.WakeFailed();
}

// The callback of one run's pipeline: each event is copied into the queue with the run's
// number, so the window can tell an earlier run's late events from the current run's.
inline EventCallback MakeWindowEventCallback(HWND window, std::shared_ptr<InstallEventQueue> queue,
                                             uint32_t run) {
    return [window, queue = std::move(queue), run](int32_t code, double value, const wchar_t* text) {
        if (queue->Push(InstallEvent{run, code, value, text ? text : L""}))
            WakeEventWindow(window, *queue);
    };
}
