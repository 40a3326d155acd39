// The headless sound output: a virtual device on virtual time. From its start it keeps exactly
// one buffer handed ahead of what it has "played", pulling synchronously whenever a retrace wait
// moves virtual time on, so the same module gives the same samples at the same moments every run.
#include "platform/audio.h"
#include "platform/common/audio_buffer.h"
#include "platform/monotonic_clock.h"
#include "platform/headless/controls.h"
#include "platform/headless/virtual_audio.h"
#include "platform/player.h"

#include <vector>

namespace platform {
namespace {

// The virtual audio device and what the tests have made of the host, put back to its start by the
// platform's reset. The main loop touches all of it: the pulls run inside its retrace waits.
struct VirtualAudio {
    // What tests have made of the host: is there an output, does opening fail, has the output
    // stopped asking for sound (a removed or hung device).
    bool hostPresent = true;
    bool openFails = false;
    bool hostStalled = false;
    bool hostLost = false; // the open host output has been lost, and still asks for sound
    // The host's output takes a lead of buffers at its start and then does not play until let
    // go, as a browser's audio context before it runs.
    bool hostStartHeld = false;
    std::uint64_t opens = 0; // sinks opened since the reset
    // What the show has been told of its sound going silent.
    std::vector<SilenceCause> silences;
    // The open device and its pull.
    headless::AudioState state{};
    AudioPull pullFunction = nullptr;
    void* pullUser = nullptr;
    // Virtual time of the start; frames handed to the pull since then.
    std::uint64_t startNs = 0;
    std::uint64_t handed = 0;
    // Where pulled frames go, and who sees them.
    std::vector<std::uint8_t> scratch;
    headless::AudioObserver observer = nullptr;
    void* observerUser = nullptr;
    bool quiet = false; // a rebuild pulls: nobody hears it
};
VirtualAudio audio;

constexpr std::uint32_t HeldStartBuffers = 16;

void pull(std::uint32_t frames, std::uint64_t nowNs) {
    const std::size_t frameBytes = std::size_t(audio.state.format.channels) * (audio.state.format.bits / 8u);
    audio.scratch.assign(std::size_t(frames) * frameBytes, 0);
    audio.pullFunction(audio.pullUser, audio.scratch.data(), frames, nowNs);
    audio.handed += frames;
    audio.state.framesSinceStart = audio.handed;
    ++audio.state.pulls;
    audio.state.framesPulled += frames;
    if (audio.observer && !audio.quiet) audio.observer(audio.observerUser, audio.scratch.data(), frames);
}

// Pulls until one buffer lies ahead of the frames played by virtual time `nowNs`.
void fillUpTo(std::uint64_t nowNs) {
    if (!audio.state.open || !audio.state.running || audio.state.held) return;
    if (audio.hostStalled && audio.state.sink == AudioSink::Host) return;
    if (audio.hostStartHeld && audio.state.sink == AudioSink::Host) {
        while (audio.handed < std::uint64_t(HeldStartBuffers) * audio.state.format.bufferFrames)
            pull(audio.state.format.bufferFrames, nowNs);
        return;
    }
    const std::uint64_t played = (nowNs - audio.startNs) * audio.state.format.rate / 1'000'000'000ull;
    const std::uint64_t target = played + audio.state.format.bufferFrames;
    while (audio.handed < target) {
        const std::uint64_t left = target - audio.handed;
        pull(std::uint32_t(left < audio.state.format.bufferFrames ? left : audio.state.format.bufferFrames), nowNs);
    }
}

} // namespace

bool hostAudioAvailable() { return audio.hostPresent; }

bool openAudio(AudioSink sink, const AudioFormat& wanted, AudioPull pullWith, void* user, AudioFormat& obtained) {
    closeAudio();
    if (audio.openFails || (sink == AudioSink::Host && !audio.hostPresent)) return false;
    ++audio.opens;
    if (sink == AudioSink::Host) audio.hostLost = false;
    audio.state = {};
    audio.state.open = true;
    audio.state.sink = sink;
    audio.state.format = wanted;
    audio.state.format.bufferFrames = pullFramesFor(wanted.rate);
    audio.state.format.latencyFrames = audio.state.format.bufferFrames; // exactly one buffer handed ahead
    audio.pullFunction = pullWith;
    audio.pullUser = user;
    obtained = audio.state.format;
    return true;
}

void startAudio() {
    if (!audio.state.open || audio.state.running) return;
    audio.state.running = true;
    audio.startNs = monotonicNs();
    audio.handed = 0;
    fillUpTo(audio.startNs);
}

void stopAudio() { audio.state.running = false; }

void closeAudio() {
    audio.state.open = false;
    audio.state.running = false;
}

void lockAudio() {}
void unlockAudio() {}

bool audioStarted() {
    if (!audio.state.running) return false;
    return audio.state.sink == AudioSink::Silent || (!audio.hostStartHeld && audio.state.pulls > 0);
}

bool audioLost() { return audio.hostLost && audio.state.open && audio.state.sink == AudioSink::Host; }

void reportSilence(SilenceCause cause) { audio.silences.push_back(cause); }

void holdAudio(bool held) { audio.state.held = held; }

void setOutputVolume(int level) { audio.state.volume = level; }

namespace headless {

void loseHostAudio() { audio.hostLost = true; }
std::uint64_t audioOpens() { return audio.opens; }

void advanceVirtualAudio(std::uint64_t nowNs) { fillUpTo(nowNs); }

void resetVirtualAudio() { audio = {}; }

void setVirtualAudioQuiet(bool quiet) { audio.quiet = quiet; }

void setHostAudioPresent(bool present) { audio.hostPresent = present; }
void failAudioOpen(bool fail) { audio.openFails = fail; }
void stallHostAudio(bool stall) { audio.hostStalled = stall; }

void holdHostAudioStart(bool hold) {
    const AudioState& state = audio.state;
    if (audio.hostStartHeld && !hold && state.running) {
        // Plays on from the lead it took, one buffer of it still ahead of the speaker.
        const std::uint64_t lead = audio.handed > state.format.bufferFrames ? audio.handed - state.format.bufferFrames : 0;
        audio.startNs = monotonicNs() - lead * 1'000'000'000ull / state.format.rate;
    }
    audio.hostStartHeld = hold;
}

const std::vector<SilenceCause>& silenceReports() { return audio.silences; }
AudioState audioState() { return audio.state; }

void setAudioObserver(AudioObserver newObserver, void* user) {
    audio.observer = newObserver;
    audio.observerUser = user;
}

} // namespace headless
} // namespace platform
