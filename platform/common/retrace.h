// The retrace a wait on a real clock returns at, for the window and the page: both count retraces
// from their mode set and sleep until the next one starts.
#pragma once

#include "platform/display.h"

#include <cstdint>
#include <numeric>

namespace platform {

// The number of the first retrace that starts strictly after `sinceNs` nanoseconds from the mode
// set: a wait that begins during a retrace lets that one go. The estimate uses the period in its
// lowest terms, as retraceStartNs does, so it stays within a step of the answer for 212 days
// instead of wrapping after 12 minutes and leaving the loop to count up tens of thousands.
constexpr std::uint64_t firstRetraceAfter(std::uint64_t sinceNs) {
    constexpr std::uint64_t PeriodNs = DotsPerFrame * 1'000'000'000ull;
    constexpr std::uint64_t Common = std::gcd(PeriodNs, DotClockHz);
    std::uint64_t k = sinceNs * (DotClockHz / Common) / (PeriodNs / Common);
    while (retraceStartNs(k) <= sinceNs) ++k;
    return k;
}

} // namespace platform
