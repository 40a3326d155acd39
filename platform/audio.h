// The sound output as the sound kit sees it: the host's audio device, or a silent sink that asks
// for samples at the same pace and plays none. SDL2 audio in the window build; a virtual device on
// virtual time in the headless build, so that a run there is exactly repeatable.
#pragma once

#include <cstdint>

namespace platform {

enum class AudioSink : std::uint8_t {
    Host,   // the computer's sound output
    Silent, // no output; only the pace of the pulls, on the platform clock
};

// Interleaved frames of `channels` samples: 8-bit unsigned or 16-bit signed in native byte order.
struct AudioFormat {
    std::uint32_t rate = 0;
    std::uint8_t channels = 0;
    std::uint8_t bits = 0;
    // Frames of one pull.
    std::uint32_t bufferFrames = 0;
    // Frames the device still holds, not yet heard, right after a pull: its latency.
    std::uint32_t latencyFrames = 0;
};

// Fills `frames` frames at `out`. `nowNs` is monotonicNs() at the pull. It runs on the audio
// thread (window build) or inside a retrace wait (headless), never at the same time as the code
// between lockAudio and unlockAudio.
using AudioPull = void (*)(void* user, std::uint8_t* out, std::uint32_t frames, std::uint64_t nowNs);

// True when the host has a sound output that opens.
bool hostAudioAvailable();

// Opens the sink with exactly the rate, channels and bits asked (the host converts what its
// hardware cannot take) and a buffer of the platform's choosing; no pull happens before
// startAudio. False when the sink cannot be opened. One sink is open at a time.
bool openAudio(AudioSink sink, const AudioFormat& wanted, AudioPull pull, void* user, AudioFormat& obtained);

// The sink starts (startAudio) or stops (stopAudio) pulling; stopAudio returns once no pull runs.
void startAudio();
void stopAudio();

// Stops the sink and releases it; nothing pulls afterwards. Harmless when nothing is open.
void closeAudio();

// Holds pulls off for a short critical section of the caller.
void lockAudio();
void unlockAudio();

// True once the started sink plays: its sound has begun to reach the speaker where the platform can
// tell (a browser's audio context takes the first pulls long before it runs), or its first pull
// has come where it cannot. A silent sink plays from its start.
bool audioStarted();

// True once the open host output has been lost (its device removed, its sound server gone) while
// the host may still call for sound at its pace. False for the silent sink.
bool audioLost();

// Why the rest of the show is silent: its output never started playing, or stopped asking for sound.
enum class SilenceCause : std::uint8_t { NeverStarted, Stopped };
// Tells whoever watches the show that it goes on without sound, and why.
void reportSilence(SilenceCause cause);

} // namespace platform
