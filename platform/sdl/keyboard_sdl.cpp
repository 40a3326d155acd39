// Esc in the show's window, standing in for the keyboard controller's data port: the key state as
// SDL keeps it, read without waiting and without taking a key from anyone. The window's close
// button counts as Esc.
#include "platform/keyboard.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/window_events.h"

#include <SDL.h>

namespace platform {

bool escDown() {
    if (!sdl::presenterOpen()) return false;
    sdl::pumpWindowEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return sdl::windowCloseRequested() || (keys && keys[SDL_SCANCODE_ESCAPE]);
}

bool anyKeyDown() {
    if (!sdl::presenterOpen()) return false;
    sdl::pumpWindowEvents();
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int i = 0; keys && i < count; ++i)
        if (keys[i]) return true;
    return false;
}

} // namespace platform
