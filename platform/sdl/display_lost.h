// The display server going away under the window: the music stops, the terminal is given back,
// one line says what happened and the program ends with 1, instead of hanging in the exit.
#pragma once

namespace platform::sdl {

// Called once the window is open: from now on a lost display ends the program that way.
void watchForTheDisplayGoing();

} // namespace platform::sdl
