// The generator's seam for tests: a scripted source of draws in its place.
#pragma once

#include <cstdint>

namespace gfx {

// Replaces the generator (null puts it back).
using RandomSource = std::uint8_t (*)();
void setRandomSource(RandomSource source);

} // namespace gfx
