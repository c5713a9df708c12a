/*
 * Checks WorkerLifecycle, which runs its worker bodies one at a time. A Start from outside waits
 * for the running worker, and a worker may start its successor from inside its own body. Stop
 * joins every worker, including such successors, and afterwards refuses new starts. A failed
 * thread creation makes Start return false. The tests confirm that no worker is left behind by
 * counting threads and distinct thread ids.
 */
#include "utils/WorkerLifecycle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "tests/support/ProcessThreads.h"
#include "utils/UniqueHandle.h"

namespace {

// A chain of attempts where each worker starts its successor from inside its own body,
// as a downloader does when its owner answers a retry event.
struct Chain {
    Utils::WorkerLifecycle workers;
    std::atomic<int> left{0};
    std::atomic<int> ran{0};
    std::mutex idsMutex;
    std::set<DWORD> ids;

    // Records the current thread id, counts the run, and starts the next attempt while attempts
    // are left.
    void Attempt() {
        {
            std::lock_guard<std::mutex> lock(idsMutex);
            ids.insert(::GetCurrentThreadId());
        }
        ++ran;
        // With left at 20, the twentieth attempt brings it to 0 and starts no successor, so
        // exactly 20 attempts run.
        if (--left > 0)
            workers.Start(L"ABDEF", [this] { Attempt(); });
    }
};

TEST(WorkerLifecycleTest, AWorkerRestartsItselfAndStopJoinsEveryOneOfThem) {
    const int before = ThreadsOfThisProcess();
    {
        Chain chain;
        chain.left = 20;
        ASSERT_TRUE(chain.workers.Start(L"ABDEF", [&chain] { chain.Attempt(); }));
        // Polls for up to 500 × 10 ms = 5 s.
        for (int i = 0; i < 500 && chain.ran < 20; ++i)
            ::Sleep(10);
        chain.workers.Stop();
        EXPECT_EQ(chain.ran.load(), 20);
        // Twenty distinct ids show that each attempt ran on a thread of its own.
        EXPECT_EQ(chain.ids.size(), 20u);
    }
    // The thread count is back to where it started, so Stop joined all 20 workers.
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

TEST(WorkerLifecycleTest, AStartFromOutsideWaitsForTheRunningWorkerFirst) {
    Utils::WorkerLifecycle workers;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    auto body = [&] {
        most = std::max(most.load(), ++inside);
        ::Sleep(50);
        --inside;
    };
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(workers.Start(L"ABDEF", body));
    workers.Stop();
    // A peak of 1 means no two of the five bodies ever overlapped.
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(inside.load(), 0);
}

TEST(WorkerLifecycleTest, AfterStopNothingStartsAndAFailedCreationIsReported) {
    Utils::WorkerLifecycle workers;
    std::atomic<int> ran{0};
    // Only the next start fails, and its body never runs. The start after it succeeds, so ran ends
    // at 1.
    Utils::WorkerLifecycle::FailNextStartsForTesting(1);
    EXPECT_FALSE(workers.Start(L"ABDEF", [&] { ++ran; }));
    EXPECT_TRUE(workers.Start(L"ABDEF", [&] { ++ran; }));
    workers.Stop();
    EXPECT_TRUE(workers.Stopping());
    EXPECT_FALSE(workers.Start(L"ABDEF", [&] { ++ran; }));
    EXPECT_EQ(ran.load(), 1);
}

TEST(WorkerLifecycleTest, StopWaitsForAWorkerThatStartsItsSuccessorMeanwhile) {
    Utils::WorkerLifecycle workers;
    Utils::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> successorRan{false};
    std::atomic<bool> restartRefused{false};
    ASSERT_TRUE(workers.Start(L"ABDEF", [&] {
        ::WaitForSingleObject(release.get(), INFINITE);
        // Stop has begun: a restart is refused rather than left running unjoined.
        restartRefused = !workers.Start(L"ABDEF", [&] { successorRan = true; });
    }));
    std::thread stopper([&] { workers.Stop(); });
    ::Sleep(50);
    ::SetEvent(release.get());
    stopper.join();
    EXPECT_TRUE(restartRefused.load());
    EXPECT_FALSE(successorRan.load());
}

}  // namespace
