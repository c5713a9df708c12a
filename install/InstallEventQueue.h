#pragma once
// The way the pipeline's events cross from its workers to the window's thread. Workers
// push; the window takes them one at a time, in order. Only one wake-up message is
// outstanding at any moment, so a package that prints a hundred thousand progress lines
// cannot fill the thread's message queue (which holds 10,000), and no event is ever
// dropped: what the window has not taken when it goes away is freed with the queue.
// Consecutive progress events of one run are merged: the newest value wins (for the
// install progress, which only moves forward, the farthest), and the count of merged
// events is kept for the window's step-wise install progress.
// Threads: any number of pushers, one taker. Platform-neutral: no <windows.h>.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

struct InstallEvent {
    uint32_t run = 0;  // the run that raised it
    int32_t code = 0;
    double value = 0.0;
    std::wstring text;
    int repeats = 1;  // progress events merged into this one
};

// The codes whose events only move a progress display and may be merged.
bool IsProgressEvent(int32_t code);

class InstallEventQueue {
public:
    // Adds an event; true when the taker must be woken (no wake-up is outstanding).
    bool Push(InstallEvent event);

    // The oldest event, if any. wakeAgain turns true when more are queued: the taker
    // must send itself a wake-up before handling this one, because handling may run a
    // nested message loop that should see the rest in order.
    std::optional<InstallEvent> TakeNext(bool& wakeAgain);

    // A wake-up could not be sent: the next Push asks for one again.
    void WakeFailed();

    size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::deque<InstallEvent> events_;
    bool wakePending_ = false;
};
