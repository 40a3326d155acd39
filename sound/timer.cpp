// The device side of the kit's timer: pulls filled tick by tick, and the frames handed told to the
// song clock after each pull.
#include "sound/timer.h"

#include "sound/song_clock.h"

#include <algorithm>
#include <cstring>

namespace sound {
namespace {

// Guarded by the platform's audio lock: the handler takes pulls, the tick routine registered,
// the rest of the last tick's samples, the frames handed to the device so far, and its format.
bool handlerInstalled = false;
TickRoutine tickRoutine = nullptr;
const std::uint8_t* pending = nullptr;
std::uint32_t pendingBytes = 0;
std::uint64_t produced = 0;
platform::AudioFormat format{};

} // namespace

void installTimerHandler() {
    platform::lockAudio();
    handlerInstalled = true;
    tickRoutine = nullptr;
    platform::unlockAudio();
}

void removeTimerHandler() {
    platform::lockAudio();
    handlerInstalled = false;
    platform::unlockAudio();
}

void setTickRoutine(TickRoutine routine) {
    platform::lockAudio();
    tickRoutine = routine;
    pending = nullptr;
    pendingBytes = 0;
    platform::unlockAudio();
}

void startDeviceOutput(const platform::AudioFormat& opened) {
    platform::lockAudio();
    format = opened;
    produced = 0;
    platform::unlockAudio();
    startSpeakerClock(opened);
}

void serviceDevice(void*, std::uint8_t* out, std::uint32_t frames, std::uint64_t nowNs) {
    const std::uint32_t frameBytes = std::uint32_t(format.channels) * (format.bits / 8u);
    const std::uint8_t silence = format.bits == 8 ? 0x80 : 0x00;
    const std::size_t wanted = std::size_t(frames) * frameBytes;
    std::size_t done = 0;
    while (done < wanted) {
        if (pendingBytes == 0) {
            if (!handlerInstalled || !tickRoutine || tickRoutine(produced, pending, pendingBytes) != 0 ||
                pendingBytes == 0) {
                std::memset(out + done, silence, wanted - done);
                produced += (wanted - done) / frameBytes;
                pendingBytes = 0;
                break;
            }
        }
        const std::size_t n = std::min<std::size_t>(pendingBytes, wanted - done);
        std::memcpy(out + done, pending, n);
        pending += n;
        pendingBytes -= std::uint32_t(n);
        done += n;
        produced += n / frameBytes;
    }
    noteFramesHanded(produced, nowNs);
}

} // namespace sound
