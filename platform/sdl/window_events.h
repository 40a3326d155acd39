// The window's events, shared by the screen (which pumps them at every retrace) and the keyboard.
#pragma once

union SDL_Event;

namespace platform::sdl {

// Takes every waiting event of the show's window; harmless when no window is open.
void pumpWindowEvents();

// The window's close button was used since the mode was set.
bool windowCloseRequested();

// The keyboard's side of the pump: key presses and the window gaining the keyboard.
void watchKeyEvent(const SDL_Event& event);
// At a mode 13h set: presses before it are forgotten, and keys down now count only once let go
// and pressed anew; a window just opened first settles (its first presses may be keys held from
// before it had the keyboard).
void startKeyWatch(bool windowOpened);
// The picture shown now drawn again, with the player's bar (a paused window that was exposed).
void presentShown();

} // namespace platform::sdl
