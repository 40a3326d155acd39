// Closing SDL's audio device so that the close, and with it the program's end, never hangs in a
// sound server that stopped taking sound. Each host has its own way (audio_close_posix.cpp here).
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Called from the audio callback: notes the thread it runs on.
void noteAudioCallbackThread();

// SDL_CloseAudioDevice, with the callback's thread woken from any wait it is stuck in meanwhile.
void closeAudioDevice(SDL_AudioDeviceID device);

} // namespace platform::sdl
