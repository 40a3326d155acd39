// The window's events, shared by the screen (which pumps them at every retrace) and the keyboard.
#pragma once

namespace platform::sdl {

// Takes every waiting event of the show's window; harmless when no window is open.
void pumpWindowEvents();

// The window's close button was used since the mode was set.
bool windowCloseRequested();

// The picture shown now drawn again, with the player's bar (a paused window that was exposed).
void presentShown();

} // namespace platform::sdl
