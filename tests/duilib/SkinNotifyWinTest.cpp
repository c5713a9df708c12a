// The notification queue across threads and the timer service, through a real window's
// message loop.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "duilib/ContainerUI.h"
#include "tests/duilib/SkinWinTestSupport.h"

namespace {

using namespace std::chrono_literals;
using SkinTest::NotifyRecorder;
using SkinTest::PumpUntil;
using SkinTest::SkinWindow;

// Two controls, a and b, inside a container named root, so b can be removed while root remains.
constexpr wchar_t kTwoControls[] =
    L"<Window size=\"20,20\"><HorizontalLayout name=\"root\"><Control name=\"a\"/><Control name=\"b\"/>"
    L"</HorizontalLayout></Window>";

// No paint is needed here; queued notifications and timers are delivered through the message loop
// that PumpUntil runs.
class SkinNotifyQueue : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Ready()) << window_.Error();
        window_.Manager().AddNotifier(&recorder_);
    }
    SkinWindow window_{kTwoControls, 20, 20};
    NotifyRecorder recorder_;
};

// The worker queues 200 notifications, and joining it before pumping shows none are delivered on
// the worker. PumpUntil then runs the loop for up to 5 s. They arrive in sending order, with
// wParam 0 to 199, on the test's thread.
TEST_F(SkinNotifyQueue, WorkerNotificationsArriveInOrderOnTheUiThread) {
    constexpr int kCount = 200;
    DuiLib::CControlUI* sender = window_.Manager().FindControl(L"a");
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i)
            window_.Manager().SendNotify(sender, L"checknet", static_cast<WPARAM>(i), 0, true, true);
    });
    worker.join();
    EXPECT_TRUE(recorder_.records.empty());  // nothing is delivered on the worker
    ASSERT_TRUE(PumpUntil([&] { return recorder_.records.size() >= kCount; }, 5s));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(recorder_.records[i].type, L"checknet");
        EXPECT_EQ(recorder_.records[i].wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(recorder_.records[i].threadId, ::GetCurrentThreadId());
    }
}

// With the last argument false, a queued record for the same sender and type is updated in place
// rather than added. a's second "progress" (4, 40) replaces its first at position 0, giving three
// records. The extra 100 ms of pumping shows no fourth record arrives.
TEST_F(SkinNotifyQueue, WithoutRepeatsAQueuedRecordTakesTheNewParameters) {
    DuiLib::CControlUI* a = window_.Manager().FindControl(L"a");
    DuiLib::CControlUI* b = window_.Manager().FindControl(L"b");
    window_.Manager().SendNotify(a, L"progress", 1, 10, true, false);
    window_.Manager().SendNotify(b, L"progress", 2, 20, true, false);
    window_.Manager().SendNotify(a, L"other", 3, 30, true, false);
    window_.Manager().SendNotify(a, L"progress", 4, 40, true, false);
    ASSERT_TRUE(PumpUntil([&] { return recorder_.records.size() >= 3; }, 5s));
    PumpUntil([] { return false; }, 100ms);
    ASSERT_EQ(recorder_.records.size(), 3u);
    EXPECT_EQ(recorder_.records[0].sender, L"a");
    EXPECT_EQ(recorder_.records[0].wParam, 4u);
    EXPECT_EQ(recorder_.records[0].lParam, 40);
    EXPECT_EQ(recorder_.records[1].sender, L"b");
    EXPECT_EQ(recorder_.records[2].type, L"other");
    // Once delivered, the same record may be queued again.
    window_.Manager().SendNotify(a, L"progress", 5, 50, true, false);
    ASSERT_TRUE(PumpUntil([&] { return recorder_.records.size() == 4; }, 5s));
}

// A send with the default arguments delivers before it returns, since records[0] is read right
// after. The sender's own OnNotify handlers run before the window's notifiers.
TEST_F(SkinNotifyQueue, SynchronousSendCallsTheSendersListenersFirst) {
    DuiLib::CControlUI* a = window_.Manager().FindControl(L"a");
    std::vector<std::wstring> order;
    a->OnNotify.push_back([&](DuiLib::SkinNotify& notify) { order.push_back(L"own " + notify.type); });
    window_.Manager().SendNotify(a, L"install");
    order.push_back(L"window " + recorder_.records.at(0).type);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"own install", L"window install"}));
}

// Both records are queued before b is removed. Only root's "kept" is delivered, and the 100 ms of
// extra pumping shows "late" never comes.
TEST_F(SkinNotifyQueue, QueuedRecordsOfADestroyedControlAreDropped) {
    auto* root = dynamic_cast<DuiLib::CContainerUI*>(window_.Manager().FindControl(L"root"));
    DuiLib::CControlUI* b = window_.Manager().FindControl(L"b");
    window_.Manager().SendNotify(b, L"late", 0, 0, true);
    window_.Manager().SendNotify(root, L"kept", 0, 0, true);
    ASSERT_TRUE(root->Remove(b));
    ASSERT_TRUE(PumpUntil([&] { return !recorder_.records.empty(); }, 5s));
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(recorder_.Types(), (std::vector<std::wstring>{L"kept"}));
}

// Ticks counts "timer" records whose wParam is the given key.
class SkinTimers : public SkinNotifyQueue {
protected:
    int Ticks(WPARAM key) const {
        int count = 0;
        for (const auto& record : recorder_.records)
            count += (record.type == L"timer" && record.wParam == key) ? 1 : 0;
        return count;
    }
};

// A 20 ms timer on key 7 ticks as "timer" records from a with wParam 7. After KillTimer, 150 ms of
// pumping adds no ticks.
TEST_F(SkinTimers, TicksBecomeTimerNotificationsWithTheKey) {
    DuiLib::CControlUI* a = window_.Manager().FindControl(L"a");
    ASSERT_TRUE(window_.Manager().SetTimer(a, 7, 20));
    ASSERT_TRUE(PumpUntil([&] { return Ticks(7) >= 3; }, 5s));
    EXPECT_EQ(recorder_.records[0].sender, L"a");
    EXPECT_TRUE(window_.Manager().KillTimer(a, 7));
    const int stoppedAt = Ticks(7);
    PumpUntil([] { return false; }, 150ms);
    EXPECT_EQ(Ticks(7), stoppedAt);
}

// SetTimer on a key that is already running returns false and keeps the 20 ms period; a 60 s
// period would not give three ticks within 5 s. After KillTimer the same key starts again.
TEST_F(SkinTimers, RunningTimerKeepsItsPeriodAndAStoppedOneRestarts) {
    DuiLib::CControlUI* a = window_.Manager().FindControl(L"a");
    ASSERT_TRUE(window_.Manager().SetTimer(a, 1, 20));
    EXPECT_FALSE(window_.Manager().SetTimer(a, 1, 60000));
    ASSERT_TRUE(PumpUntil([&] { return Ticks(1) >= 3; }, 5s));  // still the short period
    ASSERT_TRUE(window_.Manager().KillTimer(a, 1));
    EXPECT_TRUE(window_.Manager().SetTimer(a, 1, 20));
    const int before = Ticks(1);
    ASSERT_TRUE(PumpUntil([&] { return Ticks(1) >= before + 2; }, 5s));
}

// The same key on a and b runs as two timers. Key 2 exists only on a, so KillTimer(b, 2) returns
// false.
TEST_F(SkinTimers, KeysAreKeptApartPerControl) {
    DuiLib::CControlUI* a = window_.Manager().FindControl(L"a");
    DuiLib::CControlUI* b = window_.Manager().FindControl(L"b");
    ASSERT_TRUE(window_.Manager().SetTimer(a, 1, 20));
    ASSERT_TRUE(window_.Manager().SetTimer(b, 1, 20));
    ASSERT_TRUE(window_.Manager().SetTimer(a, 2, 20));
    ASSERT_TRUE(PumpUntil([&] { return Ticks(2) >= 2; }, 5s));
    bool sawB = false;
    for (const auto& record : recorder_.records)
        sawB = sawB || (record.sender == L"b" && record.wParam == 1);
    EXPECT_TRUE(sawB);
    EXPECT_FALSE(window_.Manager().KillTimer(b, 2));
}

// 300 set-and-kill cycles on b, keys 100 to 399. After them a new timer on key 999 must tick
// alongside a's key 1, both at least twice.
TEST_F(SkinTimers, TimerIdsThatWrapAroundDoNotTakeOverARunningTimer) {
    DuiLib::CControlUI* a = window_.Manager().FindControl(L"a");
    DuiLib::CControlUI* b = window_.Manager().FindControl(L"b");
    ASSERT_TRUE(window_.Manager().SetTimer(a, 1, 20));
    // More than 255 short-lived timers make the ids wrap past the running one.
    for (UINT key = 100; key < 400; ++key) {
        ASSERT_TRUE(window_.Manager().SetTimer(b, key, 60000)) << key;
        ASSERT_TRUE(window_.Manager().KillTimer(b, key));
    }
    ASSERT_TRUE(window_.Manager().SetTimer(b, 999, 20));
    ASSERT_TRUE(PumpUntil([&] { return Ticks(1) >= 2 && Ticks(999) >= 2; }, 5s));
}

}  // namespace
