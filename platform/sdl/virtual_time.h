// Virtual time in the window build, for the rebuild behind a seek: the clock both hosts answer
// monotonicNs() from, and the audio output's part in it.
#pragma once

#include <cstdint>

namespace platform::sdl {

// In display_sdl.cpp, whose window device keeps the clock. monotonicNs(): the steady clock,
// shifted so that it goes on without a jump from where virtual time left it; or virtual time
// itself while it runs. Any thread.
std::uint64_t showClockNs();
bool virtualTimeOn();
// A retrace wait in virtual time: the clock one period on, the audio output pulled up to it.
void virtualRetrace();

// The audio output's side (audio_sdl.cpp): the device paused and pulled by the main loop while
// virtual time runs; the sound pulled ahead of the speaker played first once it is live again.
void beginVirtualAudio();
void advanceVirtualAudio(std::uint64_t nowNs);
void endVirtualAudio();

} // namespace platform::sdl
