/*
 * Keeps a producer's current worker and any retired ones under one mutex. TakeJoinable is where
 * threads leave those fields. Start loops: it takes every thread it may join, destroys them with
 * the lock released, and rechecks, then creates and installs the new worker. Stop sets stopping_
 * and then runs Join's same loop until a pass finds nothing. A process-wide counter lets tests
 * make starts fail.
 */
#include "utils/WorkerLifecycle.h"

#include "utils/Log.h"

namespace Utils {
namespace {

// Shared by every WorkerLifecycle in the process, not kept per instance.
std::atomic<int> failingStarts{0};

bool TakeInjectedFailure() {
    int left = failingStarts.load();
    // A failed compare_exchange_weak reloads left, so when one failure is left and two starts
    // race, only one of them takes it.
    while (left > 0) {
        if (failingStarts.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

}  // namespace

WorkerLifecycle::~WorkerLifecycle() {
    Stop();
}

void WorkerLifecycle::FailNextStartsForTesting(int count) {
    failingStarts = count;
}

bool WorkerLifecycle::IsCurrentWorker() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Locked because Start replaces current_ while holding the mutex.
    return current_ && current_->threadId == ::GetCurrentThreadId();
}

// Everything that may be joined from this thread: never the calling thread itself.
std::vector<std::unique_ptr<Thread>> WorkerLifecycle::TakeJoinable(bool includeCurrent) {
    const DWORD self = ::GetCurrentThreadId();
    std::vector<std::unique_ptr<Thread>> joinable;
    std::vector<std::unique_ptr<Thread>> kept;
    for (auto& worker : retired_) {
        // A thread cannot join itself, so the caller's own retired entry stays in retired_ for a
        // later call from elsewhere.
        if (worker->threadId == self)
            kept.push_back(std::move(worker));
        else
            joinable.push_back(std::move(worker));
    }
    retired_ = std::move(kept);
    if (current_) {
        // When the current worker is the caller, it is retired, and current_ is empty afterwards.
        if (current_->threadId == self)
            retired_.push_back(std::move(current_));
        else if (includeCurrent)
            joinable.push_back(std::move(current_));
    }
    return joinable;
}

bool WorkerLifecycle::Start(const std::wstring& name, std::function<void()> body) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Joins outside the lock, then looks again: a worker may have started its successor
    // meanwhile, and that one must end too before the new one begins.
    for (;;) {
        if (stopping_)
            return false;
        std::vector<std::unique_ptr<Thread>> toJoin = TakeJoinable(true);
        if (toJoin.empty())
            break;
        lock.unlock();
        // The threads are destroyed with the mutex released, so a worker ending meanwhile can
        // still take the lock.
        toJoin.clear();
        lock.lock();
    }
    // Comes after the join loop, so even a refused start has first waited for the earlier workers.
    if (TakeInjectedFailure()) {
        UTILS_LOG_LINE(L"thread start refused for a test");
        return false;
    }
    auto worker = std::make_unique<Thread>(nullptr, name, [body = std::move(body)](void*) {
        body();
        return 0u;
    });
    if (!worker->handle) {
        UTILS_LOG_LINE(L"cannot start a thread: error %lu", static_cast<unsigned long>(::GetLastError()));
        return false;
    }
    ::ResumeThread(worker->handle);
    // Installed while the lock is still held, so a new worker calling IsCurrentWorker waits until
    // current_ names it.
    current_ = std::move(worker);
    return true;
}

void WorkerLifecycle::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex: a Start either sees it on its next check or has already installed
        // its worker, which Join then takes.
        stopping_ = true;
    }
    Join();
}

void WorkerLifecycle::Join() {
    // Repeats because a joined worker may have started a successor; it ends only when a pass finds
    // nothing to join.
    for (;;) {
        std::vector<std::unique_ptr<Thread>> toJoin;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            toJoin = TakeJoinable(true);
        }
        if (toJoin.empty())
            return;
        toJoin.clear();
    }
}

}  // namespace Utils
