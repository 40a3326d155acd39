// The presses the show's window has seen since the keyboard's last tests, kept with the window
// device (display_sdl.cpp) and read and written by the keyboard (keyboard_sdl.cpp).
#pragma once

#include "platform/keyboard.h"

#include <SDL.h>

#include <bitset>

namespace platform::sdl {

// Only the main loop touches it (the event pump, the tests, the mode set).
struct KeyWatch {
    bool escPressed = false;                       // an Esc press since the last escPressed
    KeyPress first = KeyPress::None;               // the first press since the last takeKeyPress
    std::bitset<SDL_NUM_SCANCODES> heldFromBefore; // down since before a forget or the window's keyboard: no press until let go
    std::bitset<SDL_NUM_SCANCODES> undecided;      // pressed while settling: a press at its release, held from before at a repeat
    bool settling = false;                         // until settleUntilMs (SDL ticks)
    Uint32 settleUntilMs = 0;
};

KeyWatch& keyWatch();

} // namespace platform::sdl
