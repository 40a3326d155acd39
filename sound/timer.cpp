// The device side of the kit's timer: pulls filled tick by tick, and the frames handed told to the
// song clock after each pull.
#include "sound/timer.h"

#include <algorithm>
#include <cstring>

namespace sound {

// Turns the device's demand for bytes into calls of the tick routine. The setup functions change
// the shared Timer under the audio lock; serviceDevice drains the pending samples and asks for a
// new tick only when they run out, so a tick may span several pulls and a pull several ticks. The
// running frame count passes from pull to pull and gives a tick its first frame.
void installTimerHandler(Timer& timer, SongClock& clock) {
    platform::lockAudio();
    timer.handlerInstalled = true;
    timer.tickRoutine = nullptr;
    timer.clock = &clock;
    platform::unlockAudio();
}

void removeTimerHandler(Timer& timer) {
    platform::lockAudio();
    timer.handlerInstalled = false;
    platform::unlockAudio();
}

void setTickRoutine(Timer& timer, TickRoutine routine, void* user) {
    platform::lockAudio();
    timer.tickRoutine = routine;
    timer.tickUser = user;
    // The leftover samples came from the old routine, so they go in the same locked step as the
    // switch.
    timer.pending = nullptr;
    timer.pendingBytes = 0;
    platform::unlockAudio();
}

void startDeviceOutput(Timer& timer, const platform::AudioFormat& opened) {
    platform::lockAudio();
    timer.format = opened;
    timer.produced = 0;
    platform::unlockAudio();
    if (timer.clock) startSpeakerClock(*timer.clock, opened);
}

void serviceDevice(void* user, std::uint8_t* out, std::uint32_t frames, std::uint64_t nowNs) {
    Timer& timer = *static_cast<Timer*>(user);
    const std::uint32_t frameBytes = std::uint32_t(timer.format.channels) * (timer.format.bits / 8u);
    const std::uint8_t silence = timer.format.bits == 8 ? 0x80 : 0x00;
    const std::size_t wanted = std::size_t(frames) * frameBytes;
    std::size_t done = 0;
    while (done < wanted) {
        if (timer.pendingBytes == 0) {
            // The routine runs only after both checks pass. An empty tick must end the pull too,
            // or the loop would never advance.
            if (!timer.handlerInstalled || !timer.tickRoutine ||
                timer.tickRoutine(timer.tickUser, timer.produced, timer.pending, timer.pendingBytes) != 0 ||
                timer.pendingBytes == 0) {
                std::memset(out + done, silence, wanted - done);
                // Silent frames count as well, so a later tick's first frame still matches its
                // place in the output.
                timer.produced += (wanted - done) / frameBytes;
                timer.pendingBytes = 0;
                break;
            }
        }
        // With 4-byte frames, a pull of 256 wants 1024 bytes: a 700-byte tick gives 175 frames,
        // the next tick the other 81.
        const std::size_t n = std::min<std::size_t>(timer.pendingBytes, wanted - done);
        std::memcpy(out + done, timer.pending, n);
        timer.pending += n;
        timer.pendingBytes -= std::uint32_t(n);
        done += n;
        timer.produced += n / frameBytes;
    }
    if (timer.clock) noteFramesHanded(*timer.clock, timer.produced, nowNs);
}

} // namespace sound
