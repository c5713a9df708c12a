// What is left of a wait, by a clock that wraps. The old arithmetic read the clock twice
// and took total − (second reading − start): when the second reading was past the end, the
// unsigned rest wrapped to about four billion milliseconds, and the product's start waited
// for user input instead of a second.
#include "ui/WaitBudget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(WaitBudgetTest, RemainingMillisecondsNeverExceedTheWaitAndEndAtZero) {
    const struct {
        uint32_t start, now, total, remaining;
    } cases[] = {
        {100, 100, 1000, 1000},
        {100, 1099, 1000, 1},
        {100, 1100, 1000, 0},
        {100, 1101, 1000, 0},                   // one past the end: the old rest was 4294967295
        {100, 900000, 1000, 0},                 // long past the end
        {0xFFFFFF00u, 0x00000010u, 1000, 728},  // across the clock's wrap: 272 ms have passed
        {0xFFFFFF00u, 0x00000300u, 1000, 0},
        {5, 5, 0, 0},  // no wait at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WaitBudget::RemainingMs(c.start, c.now, c.total), c.remaining)
            << c.start << " " << c.now << " " << c.total;
    }
}

}  // namespace
