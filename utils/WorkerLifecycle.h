#pragma once
// The one way a producer (a downloader or a runner) starts, restarts and stops its worker.
//
// Threading rules:
// - Start may be called from the owner's thread or from inside the current worker (a
//   callback that answers an event with a new attempt). A worker cannot join itself, so in
//   that case it is set aside ("retired") and joined by the next Start or Stop made on
//   another thread. Every other earlier worker is joined before the new one begins.
// - A Start from outside while the current worker still runs waits for that worker to
//   end: producers report their outcome as their worker's last act, so an owner that
//   waits for an outcome before starting again never waits long.
// - Stop refuses every later Start, then joins every worker, including one that a worker
//   started while Stop was waiting. Call it from the owner's thread, never from a worker;
//   wake the worker first (abort its transfer, signal its pause) or Stop waits for it.
// - The mutex is never held while joining, so a worker may call Start or Stopping freely.
// - A worker set aside must not call Start again: it and its successor would wait for
//   each other. Producers report their outcome last, so it never needs to.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "utils/Thread.h"

namespace Utils {

class WorkerLifecycle {
public:
    WorkerLifecycle() = default;
    // Stops and joins: an owner that forgot to stop cannot outlive its worker.
    ~WorkerLifecycle();
    WorkerLifecycle(const WorkerLifecycle&) = delete;
    WorkerLifecycle& operator=(const WorkerLifecycle&) = delete;

    // Starts body on a new thread called name. False when stopped or when the system could
    // not create the thread: the body never runs then, and the caller owes its owner the
    // outcome the body would have reported.
    bool Start(const std::wstring& name, std::function<void()> body);

    // See the rules above.
    void Stop();

    // Joins every worker as Stop does, but later starts are still allowed. From the
    // owner's thread only.
    void Join();

    bool Stopping() const { return stopping_; }

    // True on the thread of the current worker.
    bool IsCurrentWorker() const;

    // For tests: the next `count` thread creations fail as if the system had refused them.
    static void FailNextStartsForTesting(int count);

private:
    std::vector<std::unique_ptr<Thread>> TakeJoinable(bool includeCurrent);

    mutable std::mutex mutex_;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<Thread> current_;
    std::vector<std::unique_ptr<Thread>> retired_;
};

}  // namespace Utils
