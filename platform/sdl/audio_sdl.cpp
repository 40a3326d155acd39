// The sound output of the window build. The host sink is an SDL2 audio device whose callback is
// the pull; the silent sink is a thread that pulls one buffer per buffer period on the steady
// clock and throws the samples away, so a player still runs at its tempo with no device.
#include "platform/audio.h"
#include "platform/common/audio_buffer.h"
#include "platform/monotonic_clock.h"
#include "platform/sdl/audio_close.h"
#include "platform/player.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/virtual_time.h"

#include <SDL.h>

#include <chrono>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// What SDL's output drivers hold right after a callback, in halves of the callback's buffer. The
// PulseAudio driver asks for the next buffer when half of its target length is free, so half a
// buffer is still queued ahead of the one just filled (measured on a PulseAudio null sink: the
// clock led by half a buffer at 512, 1024, 2048 and 4096 frames). Others: the buffer alone.
struct DriverLatency {
    const char* driver;
    std::uint32_t halfBuffers;
};
constexpr DriverLatency DriverLatencies[] = {{"pulseaudio", 3}};
constexpr std::uint32_t DefaultHalfBuffers = 2;

std::uint32_t latencyFor(std::uint32_t bufferFrames) {
    const char* current = SDL_GetCurrentAudioDriver();
    for (const DriverLatency& d : DriverLatencies) {
        if (current && std::strcmp(current, d.driver) == 0) return bufferFrames * d.halfBuffers / 2;
    }
    return bufferFrames * DefaultHalfBuffers / 2;
}

// The SDL audio output, from openAudio to closeAudio. The main loop opens, starts, stops and
// closes it; the pull runs on SDL's audio thread (host sink) or on the silent sink's thread, which
// reach it through their user pointer and read only what the open set before the first pull,
// besides the fields marked otherwise.
struct SdlAudio {
    // The open sink, its pull and its format (set by the open, read by the pulling thread).
    AudioSink sink = AudioSink::Host;
    bool open = false;
    AudioPull pull = nullptr;
    void* pullUser = nullptr;
    AudioFormat format{};
    // The SDL device of the host sink (0 when none); SDL's audio subsystem is up.
    SDL_AudioDeviceID device = 0;
    bool subsystem = false;
    // The thread SDL calls back on (written by that thread, read by the close and by
    // audioStarted).
    sdl::AudioCallbackThread callbackThread;
    // The silent sink's thread, the lock that holds its pulls off, its run and quit flags (both
    // threads, under the lock).
    std::thread silentThread;
    std::mutex silentLock;
    std::condition_variable silentWake;
    bool silentRunning = false;
    bool silentQuit = false;
    // Where the silent sink's pulls go (its thread).
    std::vector<std::uint8_t> scratch;
    // The host's sound did not answer an open in time: SDL's audio is not touched again this run.
    bool hostUnanswered = false;
    // Started by startAudio and not stopped since; held by a pause (main loop).
    bool running = false;
    bool held = false;
    // The level the host sink plays at, 0..100 (main loop writes, the callback reads).
    std::atomic<int> volume{100};
    // Virtual time (main loop only while it runs): the device paused, the pulls made in the
    // retrace waits up to the latency ahead of virtual time, from `virtualStartNs` on; the frames
    // pulled that the speaker has not reached are kept, from frame `keptFrom` on.
    bool virtualPulls = false;
    std::uint64_t virtualStartNs = 0;
    std::uint64_t virtualHanded = 0;
    std::uint64_t keptFrom = 0;
    std::vector<std::uint8_t> kept;
    // What the speaker is given first once live again (the callback, after the main loop has
    // filled it with the device paused), and how much of it has gone.
    std::vector<std::uint8_t> replay;
    std::size_t replayed = 0;
};
SdlAudio output;

// How long SDL may take to open the host's output: a sound server that does not answer (stopped,
// hung) would hold the start for good. The same limit as for an output to start playing.
constexpr std::chrono::seconds HostOpenLimit{5};

// One open of SDL's audio, on a thread of its own: the subsystem's start where it is not up, then
// the device. Shared by that thread and the main loop, under its lock; the thread keeps it alive
// when the main loop has stopped waiting.
struct HostOpen {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;  // the main loop waits no more: the thread closes what it opened
    bool subsystem = false;  // the subsystem was up before, or came up
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = 0;
};

void runHostOpen(std::shared_ptr<HostOpen> open) {
    bool up = open->subsystem;
    if (!up) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = up ? SDL_OpenAudioDevice(nullptr, 0, &open->want, &have, 0) : 0;
    std::lock_guard<std::mutex> hold(open->lock);
    if (open->abandoned) {
        if (device) SDL_CloseAudioDevice(device);
        return;
    }
    open->subsystem = up;
    open->device = device;
    open->have = have;
    open->finished = true;
    open->done.notify_all();
}

// SDL's open of the default output, waited for up to HostOpenLimit. 0 when it failed or did not
// answer in time (then the host's sound is given up for the run); output.subsystem follows.
SDL_AudioDeviceID openHostInTime(const SDL_AudioSpec& want, SDL_AudioSpec& have) {
    if (output.hostUnanswered) return 0;
    auto open = std::make_shared<HostOpen>();
    open->want = want;
    open->subsystem = output.subsystem;
    try {
        std::thread(runHostOpen, open).detach();
    } catch (const std::exception&) {
        return 0;
    }
    std::unique_lock<std::mutex> hold(open->lock);
    if (!open->done.wait_for(hold, HostOpenLimit, [&] { return open->finished; })) {
        open->abandoned = true;
        output.hostUnanswered = true;
        return 0;
    }
    output.subsystem = open->subsystem;
    have = open->have;
    return open->device;
}

void stopSubsystem() {
    if (!output.subsystem || output.hostUnanswered) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.subsystem = false;
}

SDL_AudioFormat sdlFormat(std::uint8_t bits) { return bits == 8 ? AUDIO_U8 : AUDIO_S16SYS; }

void SDLCALL hostCallback(void* user, Uint8* stream, int bytes) {
    SdlAudio& audio = *static_cast<SdlAudio*>(user);
    sdl::noteAudioCallbackThread(audio.callbackThread);
    const std::uint32_t frameBytes = std::uint32_t(audio.format.channels) * (audio.format.bits / 8u);
    std::size_t done = 0;
    if (audio.replayed < audio.replay.size()) {
        done = std::min(std::size_t(bytes), audio.replay.size() - audio.replayed);
        std::memcpy(stream, audio.replay.data() + audio.replayed, done);
        audio.replayed += done;
    }
    if (done < std::size_t(bytes))
        audio.pull(audio.pullUser, stream + done, std::uint32_t((std::size_t(bytes) - done) / frameBytes), monotonicNs());
    // The volume, applied to what leaves for the speaker only.
    const int volume = audio.volume.load();
    if (volume >= 100) return;
    if (audio.format.bits == 8) {
        for (int i = 0; i < bytes; ++i) stream[i] = Uint8(0x80 + (int(stream[i]) - 0x80) * volume / 100);
    } else {
        auto* samples = reinterpret_cast<std::int16_t*>(stream);
        for (int i = 0; i < bytes / 2; ++i) samples[i] = std::int16_t(samples[i] * volume / 100);
    }
}

// Whether the sink should be pulling now: started, not held, not in virtual time.
void applyRunning() {
    const bool run = output.running && !output.held && !output.virtualPulls;
    if (output.sink == AudioSink::Host) {
        SDL_PauseAudioDevice(output.device, run ? 0 : 1);
    } else {
        std::lock_guard<std::mutex> hold(output.silentLock);
        output.silentRunning = run;
        output.silentWake.notify_all();
    }
}

void silentLoop(SdlAudio* user) {
    SdlAudio& audio = *user;
    PullPace pace;
    std::unique_lock<std::mutex> hold(audio.silentLock);
    for (;;) {
        if (!audio.silentRunning) pace = {}; // a new start paces from its own first pull
        audio.silentWake.wait(hold, [&] { return audio.silentRunning || audio.silentQuit; });
        if (audio.silentQuit) return;
        // Paced on the steady clock, which the sleep keeps; the pull is told the show's time.
        const std::uint64_t now = sdl::steadyNs();
        const std::uint64_t due = pacePull(pace, now, audio.format.bufferFrames, audio.format.rate);
        audio.pull(audio.pullUser, audio.scratch.data(), audio.format.bufferFrames, monotonicNs());
        hold.unlock();
        sdl::sleepUntilNs(due);
        hold.lock();
    }
}

} // namespace

bool hostAudioAvailable() {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr; // queued audio: nothing is ever pulled from the probe
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID probe = openHostInTime(want, have);
    if (output.hostUnanswered) return false;
    if (probe == 0) {
        if (!output.open) stopSubsystem();
        return false;
    }
    SDL_CloseAudioDevice(probe);
    if (!output.open) stopSubsystem();
    return true;
}

bool openAudio(AudioSink sink, const AudioFormat& wanted, AudioPull pull, void* user, AudioFormat& obtained) {
    closeAudio();
    output.format = wanted;
    output.format.bufferFrames = pullFramesFor(wanted.rate);
    output.pull = pull;
    output.pullUser = user;
    if (sink == AudioSink::Host && output.hostUnanswered) return false;
    if (sink == AudioSink::Host) {
        SDL_AudioSpec want{};
        want.freq = int(wanted.rate);
        want.format = sdlFormat(wanted.bits);
        want.channels = wanted.channels;
        want.samples = Uint16(output.format.bufferFrames);
        want.callback = hostCallback;
        want.userdata = &output;
        SDL_AudioSpec have{};
        output.device = openHostInTime(want, have);
        if (output.hostUnanswered) {
            // The silent output in its place, as for an output that never starts playing.
            reportSilence(SilenceCause::NeverStarted);
            return openAudio(AudioSink::Silent, wanted, pull, user, obtained);
        }
        if (output.device == 0) {
            stopSubsystem();
            return false;
        }
        output.format.bufferFrames = have.samples;
        output.format.latencyFrames = latencyFor(have.samples);
    } else {
        output.format.latencyFrames = output.format.bufferFrames;
        output.silentRunning = false;
        output.silentQuit = false;
        // Under a limit on threads or address space neither may be had: the sink does not open.
        try {
            output.scratch.assign(std::size_t(output.format.bufferFrames) * output.format.channels * (output.format.bits / 8u), 0);
            output.silentThread = std::thread(silentLoop, &output);
        } catch (const std::exception&) {
            output.scratch = {};
            return false;
        }
    }
    output.sink = sink;
    output.open = true;
    obtained = output.format;
    return true;
}

void startAudio() {
    if (!output.open) return;
    output.running = true;
    if (output.virtualPulls) {
        output.virtualStartNs = monotonicNs();
        output.virtualHanded = 0;
        output.keptFrom = 0;
        output.kept.clear();
        sdl::advanceVirtualAudio(output.virtualStartNs);
        return;
    }
    applyRunning();
}

// Pausing the host device is done under its lock: no callback runs after it.
void stopAudio() {
    if (!output.open) return;
    output.running = false;
    applyRunning();
}

void holdAudio(bool held) {
    output.held = held;
    if (output.open) applyRunning();
}

void setOutputVolume(int level) { output.volume.store(std::clamp(level, 0, 100)); }

void closeAudio() {
    if (!output.open) return;
    if (output.sink == AudioSink::Host) {
        sdl::closeAudioDevice(output.device, output.callbackThread);
        output.device = 0;
        stopSubsystem();
    } else {
        {
            std::lock_guard<std::mutex> hold(output.silentLock);
            output.silentQuit = true;
            output.silentWake.notify_all();
        }
        output.silentThread.join();
    }
    output.open = false;
    output.running = false;
}

void lockAudio() {
    if (!output.open) return;
    if (output.sink == AudioSink::Host) SDL_LockAudioDevice(output.device);
    else output.silentLock.lock();
}

void unlockAudio() {
    if (!output.open) return;
    if (output.sink == AudioSink::Host) SDL_UnlockAudioDevice(output.device);
    else output.silentLock.unlock();
}

namespace sdl {

void beginVirtualAudio() {
    output.virtualPulls = true;
    if (output.open) applyRunning();
}

// As the headless device does, with this device's latency: the speaker has played what virtual
// time has reached, and the device holds its latency beyond that.
void advanceVirtualAudio(std::uint64_t nowNs) {
    if (!output.open || !output.virtualPulls || !output.running || output.held) return;
    const AudioFormat& format = output.format;
    const std::size_t frameBytes = std::size_t(format.channels) * (format.bits / 8u);
    const std::uint64_t played = (nowNs - output.virtualStartNs) * format.rate / 1'000'000'000ull;
    const std::uint64_t target = played + format.latencyFrames;
    while (output.virtualHanded < target) {
        const std::uint32_t frames = std::uint32_t(std::min<std::uint64_t>(target - output.virtualHanded, format.bufferFrames));
        const std::size_t at = output.kept.size();
        output.kept.resize(at + frames * frameBytes);
        output.pull(output.pullUser, output.kept.data() + at, frames, nowNs);
        output.virtualHanded += frames;
    }
    if (played > output.keptFrom) {
        const std::size_t drop = std::min(output.kept.size(), std::size_t(played - output.keptFrom) * frameBytes);
        output.kept.erase(output.kept.begin(), output.kept.begin() + std::ptrdiff_t(drop));
        output.keptFrom = played;
    }
}

void endVirtualAudio() {
    if (!output.virtualPulls) return;
    output.virtualPulls = false;
    // The device is paused: the callback reads the replay only once it runs again.
    output.replay = std::move(output.kept);
    output.replayed = 0;
    output.kept = {};
    if (output.open) applyRunning();
}

} // namespace sdl

} // namespace platform

namespace platform {

// SDL calls back only once its device plays.
bool audioStarted() { return output.open && (output.sink == AudioSink::Silent || output.callbackThread.id.load() != 0); }

// A lost device (SDL's disconnection, or a sound server gone) still calls back with silence, so
// the frames handed go on; its status says it stopped.
bool audioLost() {
    return output.open && output.sink == AudioSink::Host && output.device != 0 &&
           SDL_GetAudioDeviceStatus(output.device) == SDL_AUDIO_STOPPED;
}

// The window shows only the show's own picture: the terminal the show was started from is told.
void reportSilence(SilenceCause cause) {
    std::fprintf(stderr, "vartelio: %s; the show goes on without sound\n",
                 cause == SilenceCause::NeverStarted ? "the sound output never started playing"
                                                     : "the sound output stopped playing");
}

} // namespace platform
