// The generator's seam for tests: a scripted source of draws in its place.
#pragma once

#include "gfx/generator.h"

namespace gfx {

// Replaces the generator (null puts it back).
void setRandomSource(RandomSource source);

} // namespace gfx
