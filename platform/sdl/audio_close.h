// Closing SDL's audio device so that the close, and with it the program's end, never hangs in a
// sound server that stopped taking sound. Each host has its own way (audio_close_posix.cpp here).
#pragma once

#include <SDL.h>

#include <atomic>

namespace platform::sdl {

// The thread SDL calls the audio callback on, as the host numbers it; 0 before the first callback
// (written by that thread, read by the close).
struct AudioCallbackThread {
    std::atomic<long> id{0};
};

// Called from the audio callback: notes the thread it runs on.
void noteAudioCallbackThread(AudioCallbackThread& thread);

// SDL_CloseAudioDevice, with the callback's thread woken from any wait it is stuck in meanwhile.
void closeAudioDevice(SDL_AudioDeviceID device, AudioCallbackThread& thread);

} // namespace platform::sdl
