// Time for the show: a monotonic clock (wall time, or virtual time in the headless build) and the
// time-of-day reading that seeds the random generator.
#pragma once

#include <cstdint>

namespace platform {

// Nanoseconds on a monotonic clock; in the headless build, virtual time advanced by retraces.
std::uint64_t monotonicNs();

// Hours, minutes, seconds and hundredths of the local time packed as one 32-bit value, a byte each
// from the top.
std::uint32_t timeOfDaySeed();

} // namespace platform
