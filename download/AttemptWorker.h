#pragma once
// How every downloader runs its attempts: each attempt is the body of one worker of a
// Utils::WorkerLifecycle, named "ABDEF", and attempts never overlap.
//
// Who runs what: the owner's thread calls Start and, at its destruction, Stop; the attempt
// body and every event it reports run on the attempt's worker.
// Who joins whom: the lifecycle joins every worker (WorkerLifecycle's rules). A Start made
// inside an attempt (an event callback on the attempt's own thread, DL_CODE_START as well
// as DL_CODE_RETRY) is kept until the attempt has returned; that worker then starts the
// successor as its last act, so a worker never joins itself and never runs beside its
// successor. Several such calls during one attempt make one successor. A Start from another
// thread while an attempt runs waits for that attempt to end.
// How it stops: the owner first wakes the running attempt (aborts its transfer, ends its
// pauses), then calls Stop, which refuses later starts and joins every worker. Wait joins
// every worker too, successors included, but stops nothing and allows later starts.
//
// A thread the system refuses to create never leaves the owner without an outcome:
// `refused` runs instead of the attempt, on the thread that asked for it (the owner's, or
// the worker whose attempt asked for a successor), unless Stop has begun.

#include <atomic>
#include <functional>
#include <mutex>

#include "utils/WorkerLifecycle.h"

class AttemptWorker {
public:
    AttemptWorker(std::function<void()> attempt, std::function<void()> refused);
    ~AttemptWorker();
    AttemptWorker(const AttemptWorker&) = delete;
    AttemptWorker& operator=(const AttemptWorker&) = delete;

    void Start();
    void Stop();
    // From the owner's thread: returns when no attempt runs or follows any more.
    void Wait();

    // The name of every attempt's thread.
    static constexpr const wchar_t* kThreadName = L"ABDEF";

private:
    void Launch();
    void Run();

    std::function<void()> attempt_;
    std::function<void()> refused_;
    std::mutex turn_;                              // held for the whole of one attempt
    std::atomic<unsigned long> attemptThread_{0};  // id of the thread inside an attempt, or 0
    std::atomic<bool> successorAsked_{false};      // a Start made inside the running attempt
    Utils::WorkerLifecycle lifecycle_;             // last: joined first at destruction
};
