// The display server going away under the window: the music stops, the terminal is given back,
// one line says what happened and the program ends with 1, instead of hanging in the exit.
#pragma once

namespace platform::sdl {

// Called once the window is open: from now on a lost display ends the program that way.
void watchForTheDisplayGoing();

// Called before SDL's video starts: a request about a window already gone is let go, where
// Xlib's default would end the program with exit code 1.
void letGoneWindowsPass();

} // namespace platform::sdl
