#pragma once
// What is left of a wait measured with a millisecond clock that wraps after 49.7 days
// (timeGetTime). Pure, so that the edges can be checked exactly.

#include <cstdint>

namespace WaitBudget {

// Milliseconds left of a wait of total that began at start, when the clock says now: never
// more than total, and 0 once the time is up, also when the clock has run well past the end
// (a second reading of the clock, later than the one that said "not yet", must not turn a
// negative rest into four billion milliseconds: a wait of that length lasts until input).
inline uint32_t RemainingMs(uint32_t start, uint32_t now, uint32_t total) {
    const uint32_t elapsed = now - start;  // modular, so right across the clock's wrap
    return elapsed >= total ? 0 : total - elapsed;
}

}  // namespace WaitBudget
