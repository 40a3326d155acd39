// On Windows SDL's audio thread waits on the system's own output (WASAPI or DirectSound) with a
// timeout, so the close always comes back: it needs no waking.
#include "platform/sdl/audio_close.h"

namespace platform::sdl {

void noteAudioCallbackThread(AudioCallbackThread&) {}

void closeAudioDevice(SDL_AudioDeviceID device, AudioCallbackThread&) { SDL_CloseAudioDevice(device); }

} // namespace platform::sdl
