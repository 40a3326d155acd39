// The show's pseudo-random generator: uniform draws from 0 to 254, seeded once from the time of
// day at start-up. Tests can put a scripted source in its place.
#pragma once

#include <cstdint>

namespace gfx {

void seedRandom(std::uint32_t seed);

// One draw, uniformly from 0 to 254.
std::uint8_t drawRandom();

// Replaces the generator (null puts it back).
using RandomSource = std::uint8_t (*)();
void setRandomSource(RandomSource source);

} // namespace gfx
