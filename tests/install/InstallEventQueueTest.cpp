#include "install/InstallEventQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "utils/InstallEvents.h"

namespace {

InstallEvent Event(uint32_t run, int32_t code, double value = 0.0, std::wstring text = L"") {
    return InstallEvent{run, code, value, std::move(text), 1};
}

std::vector<InstallEvent> TakeAll(InstallEventQueue& queue) {
    std::vector<InstallEvent> taken;
    bool more = true;
    while (more) {
        std::optional<InstallEvent> event = queue.TakeNext(more);
        if (event)
            taken.push_back(std::move(*event));
    }
    return taken;
}

TEST(InstallEventQueueTest, OneWakeUpAtATimeAndEveryEventInOrder) {
    InstallEventQueue queue;
    EXPECT_TRUE(queue.Push(Event(1, DL_CODE_START)));
    EXPECT_FALSE(queue.Push(Event(1, DL_CODE_SUCCESS)));
    EXPECT_FALSE(queue.Push(Event(1, IST_CODE_START)));
    bool more = false;
    ASSERT_EQ(queue.TakeNext(more)->code, DL_CODE_START);
    EXPECT_TRUE(more);
    // A wake-up is still owed for the rest, and the taker sends it itself.
    EXPECT_FALSE(queue.Push(Event(1, RPT_EXE_PATH, 0.0, L"C:\\a")));
    const auto rest = TakeAll(queue);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].code, DL_CODE_SUCCESS);
    EXPECT_EQ(rest[2].text, L"C:\\a");
    // Emptied: the next event needs a new wake-up.
    EXPECT_TRUE(queue.Push(Event(1, INSTALL_SUCCESS)));

    // A wake-up that could not be sent is asked for again.
    queue.WakeFailed();
    EXPECT_TRUE(queue.Push(Event(1, RPT_MESSAGE)));
}

TEST(InstallEventQueueTest, AFloodOfProgressKeepsTheNewestValueAndNeverLosesTheFinalEvent) {
    InstallEventQueue queue;
    int wakeUps = 0;
    std::thread package([&] {
        for (int i = 1; i <= 100000; ++i)
            wakeUps += queue.Push(Event(7, IST_CODE_PROGRESS, i / 100000.0));
        wakeUps += queue.Push(Event(7, INSTALL_SUCCESS));
    });
    package.join();
    EXPECT_EQ(wakeUps, 1);
    const auto events = TakeAll(queue);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, IST_CODE_PROGRESS);
    EXPECT_EQ(events[0].value, 1.0);
    EXPECT_EQ(events[0].repeats, 100000);
    EXPECT_EQ(events[1].code, INSTALL_SUCCESS);
}

TEST(InstallEventQueueTest, OnlyNeighbouringProgressOfOneKindAndOneRunIsMerged) {
    InstallEventQueue queue;
    queue.Push(Event(1, DL_CODE_PROGRESS, 0.1));
    queue.Push(Event(1, DL_CODE_PROGRESS, 0.2));
    queue.Push(Event(2, DL_CODE_PROGRESS, 0.3));  // another run
    queue.Push(Event(2, RPT_MESSAGE, 0.0, L"m"));
    queue.Push(Event(2, DL_CODE_PROGRESS, 0.4));  // not across another event
    queue.Push(Event(2, IST_CODE_PROGRESS, 0.5));
    queue.Push(Event(2, IST_CODE_PROGRESS, 0.3));  // install progress keeps its farthest value
    queue.Push(Event(2, IST_CODE_FAIL, 0.0));
    queue.Push(Event(2, IST_CODE_FAIL, 1000.0));  // final events are never merged
    const auto events = TakeAll(queue);
    std::vector<double> values;
    for (const auto& event : events)
        values.push_back(event.value);
    EXPECT_EQ(values, (std::vector<double>{0.2, 0.3, 0.0, 0.4, 0.5, 0.0, 1000.0}));
    EXPECT_EQ(events[0].repeats, 2);
}

// Whatever the window never took goes with the queue (the leak checker of the host build
// watches this).
TEST(InstallEventQueueTest, EventsLeftInTheQueueAreFreedWithIt) {
    auto queue = std::make_unique<InstallEventQueue>();
    for (int i = 0; i < 1000; ++i)
        queue->Push(Event(1, RPT_MESSAGE, 0.0, std::wstring(100, L'x')));
    EXPECT_EQ(queue->Size(), 1000u);
    queue.reset();
}

}  // namespace
