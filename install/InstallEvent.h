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

// Sends the window its wake-up. A post fails when the window is gone (the queue then goes
// with its last owner) or, on Windows, when its thread's message queue is full: then the
// queue forgets the wake-up, so that the next event asks again, and the window's drain
// timer takes what is left meanwhile. Never waits: the UI thread calls it too.
inline void WakeEventWindow(HWND window, InstallEventQueue& queue) {
    if (!::PostMessageW(window, WM_INSTALL_EVENT, 0, 0))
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
