// POSIX twin: platform/posix/audio_close_posix.cpp.
// On Windows SDL's audio thread waits on the system's own output (WASAPI or DirectSound) with a
// timeout, so the close always comes back: it needs no waking. The callback's thread is still
// noted, as it tells that the output has started playing.
#include "platform/sdl/audio_close.h"

#include <windows.h>

namespace platform::sdl {

void noteAudioCallbackThread(AudioCallbackThread& thread) {
    if (thread.id.load(std::memory_order_relaxed) == 0) thread.id = long(GetCurrentThreadId());
}

void closeAudioDevice(SDL_AudioDeviceID device, AudioCallbackThread& thread) {
    SDL_CloseAudioDevice(device);
    thread.id = 0;
}

} // namespace platform::sdl
