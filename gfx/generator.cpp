// The generator's state for the whole run (generator.h).
#include "gfx/generator.h"

namespace gfx {

Generator generator;

} // namespace gfx
