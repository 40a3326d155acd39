// The time of day as DOS reported it, read once at start-up to seed the random generator.
#pragma once

#include <cstdint>

namespace platform {

// Hours, minutes, seconds and hundredths of the local time packed as one 32-bit value, a byte each
// from the top.
std::uint32_t timeOfDaySeed();

} // namespace platform
