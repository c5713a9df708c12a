#include "install/InstallEventQueue.h"

#include <algorithm>

#include "utils/InstallEvents.h"

bool IsProgressEvent(int32_t code) {
    return code == DL_CODE_PROGRESS || code == IST_CODE_PROGRESS || code == UNIST_CODE_PROGRESS;
}

bool InstallEventQueue::Push(InstallEvent event) {
    std::lock_guard<std::mutex> lock(mutex_);
    InstallEvent* last = events_.empty() ? nullptr : &events_.back();
    if (last && IsProgressEvent(event.code) && last->code == event.code && last->run == event.run) {
        // The install progress only ever moves forward, step by step: a merged run of its
        // events keeps the farthest value, so a late lower line cannot pull the bar back.
        last->value = event.code == IST_CODE_PROGRESS ? std::max(last->value, event.value) : event.value;
        last->repeats += event.repeats;
    } else {
        events_.push_back(std::move(event));
    }
    const bool wake = !wakePending_;
    wakePending_ = true;
    return wake;
}

std::optional<InstallEvent> InstallEventQueue::TakeNext(bool& wakeAgain) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeAgain = false;
    if (events_.empty()) {
        wakePending_ = false;
        return std::nullopt;
    }
    std::optional<InstallEvent> next(std::move(events_.front()));
    events_.pop_front();
    wakeAgain = !events_.empty();
    wakePending_ = wakeAgain;
    return next;
}

void InstallEventQueue::WakeFailed() {
    std::lock_guard<std::mutex> lock(mutex_);
    wakePending_ = false;
}

size_t InstallEventQueue::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}
