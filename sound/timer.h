// The kit's timer. On the PC a timer interrupt drove the sound device and ran the player's ticks;
// here the device's own demand for samples does: each pull runs the registered tick routine as
// often as the pull needs sound, so ticks are paced by the samples they make.
#pragma once

#include "platform/audio.h"

#include <cstdint>

namespace sound {

// One tick of the song, its samples in the device's format. `firstFrame` is the index of the
// tick's first frame in everything handed to the device.
using TickRoutine = std::uint16_t (*)(std::uint64_t firstFrame, const std::uint8_t*& samples, std::uint32_t& bytes);

// The handler takes the device's pulls from now on, with no tick routine yet; once removed, the
// pulls are silence.
void installTimerHandler();
void removeTimerHandler();

// The routine the pulls run; nullptr for none (silence). Whatever was left of the last tick's
// samples is dropped.
void setTickRoutine(TickRoutine routine);

// A device's output opened with this format: the frames handed are counted from 0 again.
void startDeviceOutput(const platform::AudioFormat& format);

// The device's pull (an AudioPull): fills `frames` frames from the tick routine.
void serviceDevice(void* user, std::uint8_t* out, std::uint32_t frames, std::uint64_t nowNs);

} // namespace sound
