#include "download/AttemptWorker.h"

#include <windows.h>

AttemptWorker::AttemptWorker(std::function<void()> attempt, std::function<void()> refused)
    : attempt_(std::move(attempt)), refused_(std::move(refused)) {}

AttemptWorker::~AttemptWorker() {
    Stop();
}

void AttemptWorker::Start() {
    if (attemptThread_ == ::GetCurrentThreadId()) {
        // Inside the running attempt: its worker starts the successor once it has returned.
        successorAsked_ = true;
        return;
    }
    Launch();
}

void AttemptWorker::Stop() {
    lifecycle_.Stop();
}

void AttemptWorker::Wait() {
    lifecycle_.Join();
}

void AttemptWorker::Launch() {
    if (!lifecycle_.Start(kThreadName, [this] { Run(); }) && !lifecycle_.Stopping())
        refused_();
}

void AttemptWorker::Run() {
    bool successor = false;
    {
        // One attempt at a time, whatever the order in which workers get going: an attempt's
        // state (parts, side file, retry flag) belongs to it alone.
        std::lock_guard<std::mutex> turn(turn_);
        attemptThread_ = ::GetCurrentThreadId();
        successorAsked_ = false;
        if (!lifecycle_.Stopping())
            attempt_();
        attemptThread_ = 0;
        successor = successorAsked_.exchange(false);
    }
    // Outside the turn: the successor's worker may have to wait for it.
    if (successor)
        Launch();
}
