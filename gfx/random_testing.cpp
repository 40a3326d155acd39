// The generator's seam for tests (random_testing.h). Nothing the program, the page or a tool
// runs calls it, so no program links this file in.
#include "gfx/random_testing.h"

namespace gfx {

void setRandomSource(RandomSource source) { generator.scripted = source; }

} // namespace gfx
