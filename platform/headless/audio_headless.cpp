// The headless sound output: a virtual device on virtual time. From its start it keeps exactly
// one buffer handed ahead of what it has "played", pulling synchronously whenever a retrace wait
// moves virtual time on, so the same module gives the same samples at the same moments every run.
#include "platform/audio.h"
#include "platform/common/audio_buffer.h"
#include "platform/monotonic_clock.h"
#include "platform/headless/controls.h"
#include "platform/headless/virtual_audio.h"

#include <vector>

namespace platform {
namespace {

// What tests have made of the host: is there an output, does opening fail.
bool hostPresent = true;
bool openFails = false;
// The host's output has stopped asking for sound (a removed or hung device).
bool hostStalled = false;
// The host's output takes a lead of buffers at its start and then does not play until let go,
// as a browser's audio context before it runs.
bool hostStartHeld = false;
constexpr std::uint32_t HeldStartBuffers = 16;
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

void pull(std::uint32_t frames, std::uint64_t nowNs) {
    const std::size_t frameBytes = std::size_t(state.format.channels) * (state.format.bits / 8u);
    scratch.assign(std::size_t(frames) * frameBytes, 0);
    pullFunction(pullUser, scratch.data(), frames, nowNs);
    handed += frames;
    ++state.pulls;
    state.framesPulled += frames;
    if (observer) observer(observerUser, scratch.data(), frames);
}

// Pulls until one buffer lies ahead of the frames played by virtual time `nowNs`.
void fillUpTo(std::uint64_t nowNs) {
    if (!state.open || !state.running) return;
    if (hostStalled && state.sink == AudioSink::Host) return;
    if (hostStartHeld && state.sink == AudioSink::Host) {
        while (handed < std::uint64_t(HeldStartBuffers) * state.format.bufferFrames) pull(state.format.bufferFrames, nowNs);
        return;
    }
    const std::uint64_t played = (nowNs - startNs) * state.format.rate / 1'000'000'000ull;
    const std::uint64_t target = played + state.format.bufferFrames;
    while (handed < target) {
        const std::uint64_t left = target - handed;
        pull(std::uint32_t(left < state.format.bufferFrames ? left : state.format.bufferFrames), nowNs);
    }
}

} // namespace

bool hostAudioAvailable() { return hostPresent; }

bool openAudio(AudioSink sink, const AudioFormat& wanted, AudioPull pullWith, void* user, AudioFormat& obtained) {
    closeAudio();
    if (openFails || (sink == AudioSink::Host && !hostPresent)) return false;
    state = {};
    state.open = true;
    state.sink = sink;
    state.format = wanted;
    state.format.bufferFrames = pullFramesFor(wanted.rate);
    state.format.latencyFrames = state.format.bufferFrames; // exactly one buffer handed ahead
    pullFunction = pullWith;
    pullUser = user;
    obtained = state.format;
    return true;
}

void startAudio() {
    if (!state.open || state.running) return;
    state.running = true;
    startNs = monotonicNs();
    handed = 0;
    fillUpTo(startNs);
}

void stopAudio() { state.running = false; }

void closeAudio() {
    state.open = false;
    state.running = false;
}

void lockAudio() {}
void unlockAudio() {}

bool audioStarted() {
    if (!state.running) return false;
    return state.sink == AudioSink::Silent || (!hostStartHeld && state.pulls > 0);
}

void reportSilence(SilenceCause cause) { silences.push_back(cause); }

namespace headless {

void advanceVirtualAudio(std::uint64_t nowNs) { fillUpTo(nowNs); }

void resetVirtualAudio() {
    hostPresent = true;
    openFails = false;
    hostStalled = false;
    hostStartHeld = false;
    silences.clear();
    state = {};
    pullFunction = nullptr;
    pullUser = nullptr;
    handed = 0;
    observer = nullptr;
    observerUser = nullptr;
}

void setHostAudioPresent(bool present) { hostPresent = present; }
void failAudioOpen(bool fail) { openFails = fail; }
void stallHostAudio(bool stall) { hostStalled = stall; }

void holdHostAudioStart(bool hold) {
    if (hostStartHeld && !hold && state.running) {
        // Plays on from the lead it took, one buffer of it still ahead of the speaker.
        const std::uint64_t lead = handed > state.format.bufferFrames ? handed - state.format.bufferFrames : 0;
        startNs = monotonicNs() - lead * 1'000'000'000ull / state.format.rate;
    }
    hostStartHeld = hold;
}

const std::vector<SilenceCause>& silenceReports() { return silences; }
AudioState audioState() { return state; }

void setAudioObserver(AudioObserver newObserver, void* user) {
    observer = newObserver;
    observerUser = user;
}

} // namespace headless
} // namespace platform
