// The show's pseudo-random generator: uniform draws from 0 to 254, seeded once from the time of
// day at start-up.
#pragma once

#include <cstdint>

namespace gfx {

void seedRandom(std::uint32_t seed);

// One draw, uniformly from 0 to 254.
std::uint8_t drawRandom();

} // namespace gfx
