// The kit's timer. On the PC a timer interrupt drove the sound device and ran the player's ticks;
// here the device's own demand for samples does: each pull runs the registered tick routine as
// often as the pull needs sound, so ticks are paced by the samples they make.
#pragma once

#include "platform/audio.h"
#include "sound/song_clock.h"

#include <cstdint>

namespace sound {

// One tick of the song, its samples in the device's format. `firstFrame` is the index of the
// tick's first frame in everything handed to the device; `user` is what was registered with it.
using TickRoutine = std::uint16_t (*)(void* user, std::uint64_t firstFrame, const std::uint8_t*& samples,
                                      std::uint32_t& bytes);

// Every field is touched under the platform's audio lock: by the device's pull, and by the main
// loop as the kit starts and closes.
struct Timer {
    bool handlerInstalled = false; // the handler takes the device's pulls
    TickRoutine tickRoutine = nullptr;
    void* tickUser = nullptr;
    const std::uint8_t* pending = nullptr; // the rest of the last tick's samples
    std::uint32_t pendingBytes = 0;
    std::uint64_t produced = 0;      // frames handed to the device so far
    platform::AudioFormat format{};  // of the output the device opened
    SongClock* clock = nullptr;      // told of the frames handed after each pull
};

// The handler takes the device's pulls from now on, with no tick routine yet; once removed, the
// pulls are silence.
void installTimerHandler(Timer& timer, SongClock& clock);
void removeTimerHandler(Timer& timer);

// The routine the pulls run; nullptr for none (silence). Whatever was left of the last tick's
// samples is dropped.
void setTickRoutine(Timer& timer, TickRoutine routine, void* user);

// A device's output opened with this format: the frames handed are counted from 0 again.
void startDeviceOutput(Timer& timer, const platform::AudioFormat& format);

// The device's pull (an AudioPull, `user` the Timer): fills `frames` frames from the tick routine.
void serviceDevice(void* user, std::uint8_t* out, std::uint32_t frames, std::uint64_t nowNs);

} // namespace sound
