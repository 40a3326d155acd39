// The sound output in the browser. The host sink is a WebAudio context: at a retrace, once a few
// buffers have been played, the main loop pulls just enough sound to bring the queue back to a
// fixed lead ahead of what the speaker has played (the context's output timestamp says how far
// that is), converts it to float and queues it back to back, one buffer a top-up, so the frames held by the device
// right after a pull are always the same number. The silent sink, and the host sink in
// deterministic mode, pull on the platform clock instead, one buffer ahead, as the headless
// device does. A seek's rebuild pulls on virtual time too, holding what the device would hold
// unplayed; back live, that is the start of the context's new stream. A pause suspends the
// context, its queued sound kept; the volume is a gain before the context's output.
#include "platform/audio.h"
#include "platform/player.h"
#include "platform/monotonic_clock.h"
#include "platform/common/audio_buffer.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_platform.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// The page's audio output, from openAudio to closeAudio. Only the main loop touches it: the pulls
// happen inside its retrace waits, never on a thread of their own.
struct PageAudio {
    // The open sink, its pull and its format; whether it runs.
    bool open = false;
    bool running = false;
    AudioSink sink = AudioSink::Host;
    AudioPull pull = nullptr;
    void* pullUser = nullptr;
    AudioFormat format{};
    bool throughContext = false; // the host sink plays through the audio context (not in deterministic mode)
    // Platform time of the start (clock-paced sinks), frames handed since the start.
    std::uint64_t startNs = 0;
    std::uint64_t handed = 0;
    // One top-up's samples as the device format gives them, and as float planes for the context.
    std::vector<std::uint8_t> scratch;
    std::vector<float> planes;
    // Paused: no pull, the context suspended.
    bool held = false;
    // A rebuild: pulls on virtual time, and the frames handed that the device would still hold.
    bool unseen = false;
    std::vector<std::uint8_t> ahead;
    // Frames handed before the context's current stream began (its frame 0 is this one).
    std::uint64_t streamBase = 0;
    // The sink has played since it opened (a rebuild's pulls count): a new stream after a seek,
    // not yet running for its first milliseconds, is no output that never started.
    bool played = false;
};
PageAudio output;

void toPlanes(std::uint32_t frames) {
    const std::uint32_t channels = output.format.channels;
    output.planes.resize(std::size_t(frames) * channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* plane = output.planes.data() + std::size_t(c) * frames;
        if (output.format.bits == 8) {
            for (std::uint32_t i = 0; i < frames; ++i) plane[i] = (float(output.scratch[i * channels + c]) - 128.0f) / 128.0f;
        } else {
            const auto* samples = reinterpret_cast<const std::int16_t*>(output.scratch.data());
            for (std::uint32_t i = 0; i < frames; ++i) plane[i] = float(samples[i * channels + c]) / 32768.0f;
        }
    }
}

// Pulls, a buffer at most at a time, until `target` frames have been handed; the host sink gets
// them as one piece, so the context schedules one buffer a top-up instead of one a pull.
void pullUpTo(std::uint64_t target, std::uint64_t nowNs) {
    const std::size_t frameBytes = std::size_t(output.format.channels) * (output.format.bits / 8u);
    const std::uint64_t first = output.handed;
    output.scratch.resize(std::size_t(target > first ? target - first : 0) * frameBytes);
    while (output.handed < target) {
        const auto frames = std::uint32_t(std::min<std::uint64_t>(target - output.handed, output.format.bufferFrames));
        output.pull(output.pullUser, output.scratch.data() + std::size_t(output.handed - first) * frameBytes, frames, nowNs);
        output.handed += frames;
    }
    if (output.unseen && output.throughContext) {
        output.ahead.insert(output.ahead.end(), output.scratch.begin(), output.scratch.end());
    } else if (output.throughContext && output.handed > first) {
        toPlanes(std::uint32_t(output.handed - first));
        web_audio_queue(output.planes.data(), int(output.handed - first), output.format.channels);
    }
}

std::size_t frameBytes() { return std::size_t(output.format.channels) * (output.format.bits / 8u); }

// Clock-paced pulls: `latencyFrames` ahead of the frames the clock has played since the start.
void pullOnClock(std::uint64_t nowNs) {
    const std::uint64_t played = (nowNs - output.startNs) * output.format.rate / 1'000'000'000ull;
    pullUpTo(played + output.format.latencyFrames, nowNs);
    // What the device would hold unplayed: the frames past the played ones.
    const std::size_t keep = std::size_t(output.handed - std::min(output.handed, played)) * frameBytes();
    if (output.ahead.size() > keep) output.ahead.erase(output.ahead.begin(), output.ahead.end() - std::ptrdiff_t(keep));
}

// Pull buffers the speaker plays between two top-ups of the host sink (about 70 ms: three
// buffers of 1024 frames at 44100 Hz).
constexpr std::uint32_t TopUpBuffers = 3;

} // namespace

bool hostAudioAvailable() { return web::deterministic() || web_audio_open(0, 0) != 0; }

bool openAudio(AudioSink sink, const AudioFormat& wanted, AudioPull pullWith, void* user, AudioFormat& obtained) {
    closeAudio();
    output.format = wanted;
    output.format.bufferFrames = pullFramesFor(wanted.rate);
    output.throughContext = sink == AudioSink::Host && !web::deterministic();
    if (output.throughContext) {
        if (!web_audio_open(int(wanted.rate), wanted.channels)) return false;
        output.format.latencyFrames = std::uint32_t(web_audio_lead_frames()) + TopUpBuffers * output.format.bufferFrames;
    } else {
        output.format.latencyFrames = output.format.bufferFrames; // exactly one buffer handed ahead
    }
    output.pull = pullWith;
    output.pullUser = user;
    output.sink = sink;
    output.open = true;
    output.running = false;
    output.played = false;
    obtained = output.format;
    return true;
}

void startAudio() {
    if (!output.open || output.running) return;
    output.running = true;
    output.startNs = monotonicNs();
    output.handed = 0;
    output.streamBase = 0;
    output.ahead.clear();
    web::serviceAudio(output.startNs);
}

// What the context still holds goes with the stop: a start after it (a seek's new sound) is heard
// at once, and the speaker's count begins again with the frames handed from there.
void stopAudio() {
    if (output.running && output.throughContext) web_audio_drop();
    output.running = false;
    output.ahead.clear();
}

void holdAudio(bool held) {
    if (held == output.held) return;
    output.held = held;
    if (output.throughContext) web_audio_hold(held ? 1 : 0);
}

void setOutputVolume(int level) { web_audio_volume(double(std::clamp(level, 0, 100)) / 100.0); }

void closeAudio() {
    if (!output.open) return;
    if (output.throughContext) web_audio_close();
    output.open = false;
    output.running = false;
}

// Pulls happen only inside the main loop's own calls, so nothing runs between these.
void lockAudio() {}
void unlockAudio() {}

// The context takes its first pulls at once but may run only seconds later (or never, where the
// browser refuses sound): it has started once the speaker has played some of them.
// The page's output is the browser's; its stop is what audioStarted and the pulls tell.
bool audioLost() { return false; }

bool audioStarted() {
    if (!output.open || !output.running) return false;
    if (!output.throughContext || output.unseen || web_audio_heard() > 0) output.played = true;
    return output.played;
}

void reportSilence(SilenceCause cause) { web_report_silence(cause == SilenceCause::NeverStarted ? 1 : 0); }

namespace web {

void serviceAudio(std::uint64_t nowNs) {
    if (!output.open || !output.running || output.held) return;
    if (output.unseen || !output.throughContext) {
        pullOnClock(nowNs);
        return;
    }
    // Topped up once TopUpBuffers have been played: fewer, longer pieces for the context to
    // schedule, and still exactly latencyFrames held right after every pull.
    const std::uint64_t heard = output.streamBase + std::uint64_t(std::max(0.0, web_audio_heard()));
    if (output.handed + std::uint64_t(TopUpBuffers) * output.format.bufferFrames <= heard + output.format.latencyFrames)
        pullUpTo(heard + output.format.latencyFrames, nowNs);
}

void setAudioUnseen(bool unseen) {
    if (unseen == output.unseen) return;
    output.unseen = unseen;
    if (unseen) output.ahead.clear();
    if (unseen || !output.open || !output.running || !output.throughContext) return;
    // Back live: the frames the device would hold begin the context's new stream.
    const std::uint64_t held = output.ahead.size() / frameBytes();
    output.streamBase = output.handed - held;
    if (held == 0) return;
    output.scratch.swap(output.ahead);
    toPlanes(std::uint32_t(held));
    web_audio_queue(output.planes.data(), int(held), output.format.channels);
    output.ahead.clear();
}

} // namespace web
} // namespace platform
