// Shows a 320x200 indexed frame in an SDL2 window: converted through the DAC, pre-scaled by whole
// pixels with nearest sampling, then drawn linearly into the largest 4:3 area of the window.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::sdl {

// Opens the resizable window and its renderer; false with SDL_GetError() set on failure.
bool openPresenter(const char* title, int width, int height);
void closePresenter();
bool presenterOpen();

// Draws the frame (64000 palette indices) through the 6-bit DAC table (768 bytes) and shows it.
void presentIndexed(const std::uint8_t* pixels, const std::uint8_t* dac);

// Shows width x height pixels of 0xAARRGGBB in the same 4:3 area (the text screen, 640x400).
void presentPixels(const std::uint32_t* pixels, int width, int height);

// Window events: size changes and exposure ask for a redraw; Alt+Enter and F11 toggle desktop
// fullscreen. Answers true when the event asks to close the window.
bool handleWindowEvent(const SDL_Event& event);

// True when the window has to be drawn again although the frame did not change.
bool presenterNeedsRedraw();

// True when the player's bar (platform/player.h) is not as last drawn over the frame.
bool barChanged();

} // namespace platform::sdl
