// Between the headless screen and the headless audio device: the retrace wait moves the virtual
// device on to the new virtual time, and the platform reset closes it.
#pragma once

#include <cstdint>

namespace platform::headless {

void advanceVirtualAudio(std::uint64_t nowNs);
void resetVirtualAudio();
// While quiet (a rebuild behind a seek), the pulls reach no audio observer.
void setVirtualAudioQuiet(bool quiet);

} // namespace platform::headless
