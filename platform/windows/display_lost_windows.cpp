// POSIX twin: platform/posix/display_lost_posix.cpp.
// On Windows the window belongs to the system's own window manager, which does not go away under
// a running program as an X server can: there is nothing to watch for.
#include "platform/sdl/display_lost.h"

namespace platform::sdl {

void watchForTheDisplayGoing() {}

void letGoneWindowsPass() {}

} // namespace platform::sdl
