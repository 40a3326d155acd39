// The sound module's one record of what outlives any one kit (hooks.h).
#include "sound/hooks.h"

namespace sound {

Hooks hooks;

} // namespace sound
