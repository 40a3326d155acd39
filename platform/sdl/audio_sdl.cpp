// The sound output of the window build. The host sink is an SDL2 audio device whose callback is
// the pull; the silent sink is a thread that pulls one buffer per buffer period on the steady
// clock and throws the samples away, so a player still runs at its tempo with no device.
#include "platform/audio.h"
#include "platform/common/audio_buffer.h"
#include "platform/monotonic_clock.h"
#include "platform/sdl/audio_close.h"
#include "platform/sdl/steady_clock.h"

#include <SDL.h>

#include <condition_variable>
#include <cstring>
#include <exception>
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

// The open sink, its pull and its format.
AudioSink openSink = AudioSink::Host;
bool sinkOpen = false;
AudioPull pullFunction = nullptr;
void* pullUser = nullptr;
AudioFormat format{};
// The SDL device of the host sink (0 when none); SDL's audio subsystem is up.
SDL_AudioDeviceID device = 0;
bool audioSubsystem = false;
// The silent sink's thread, the lock that holds its pulls off, its run and quit flags.
std::thread silentThread;
std::mutex silentLock;
std::condition_variable silentWake;
bool silentRunning = false;
bool silentQuit = false;
// Where the silent sink's pulls go.
std::vector<std::uint8_t> scratch;

bool startSubsystem() {
    if (audioSubsystem) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioSubsystem = true;
    return true;
}

void stopSubsystem() {
    if (!audioSubsystem) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem = false;
}

SDL_AudioFormat sdlFormat(std::uint8_t bits) { return bits == 8 ? AUDIO_U8 : AUDIO_S16SYS; }

void SDLCALL hostCallback(void*, Uint8* stream, int bytes) {
    sdl::noteAudioCallbackThread();
    const std::uint32_t frameBytes = std::uint32_t(format.channels) * (format.bits / 8u);
    pullFunction(pullUser, stream, std::uint32_t(bytes) / frameBytes, monotonicNs());
}

void silentLoop() {
    PullPace pace;
    std::unique_lock<std::mutex> hold(silentLock);
    for (;;) {
        if (!silentRunning) pace = {}; // a new start paces from its own first pull
        silentWake.wait(hold, [] { return silentRunning || silentQuit; });
        if (silentQuit) return;
        const std::uint64_t now = monotonicNs();
        const std::uint64_t due = pacePull(pace, now, format.bufferFrames, format.rate);
        pullFunction(pullUser, scratch.data(), format.bufferFrames, now);
        hold.unlock();
        sdl::sleepUntilNs(due);
        hold.lock();
    }
}

} // namespace

bool hostAudioAvailable() {
    if (!startSubsystem()) return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr; // queued audio: nothing is ever pulled from the probe
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (probe == 0) {
        if (!sinkOpen) stopSubsystem();
        return false;
    }
    SDL_CloseAudioDevice(probe);
    if (!sinkOpen) stopSubsystem();
    return true;
}

bool openAudio(AudioSink sink, const AudioFormat& wanted, AudioPull pull, void* user, AudioFormat& obtained) {
    closeAudio();
    format = wanted;
    format.bufferFrames = pullFramesFor(wanted.rate);
    pullFunction = pull;
    pullUser = user;
    if (sink == AudioSink::Host) {
        if (!startSubsystem()) return false;
        SDL_AudioSpec want{};
        want.freq = int(wanted.rate);
        want.format = sdlFormat(wanted.bits);
        want.channels = wanted.channels;
        want.samples = Uint16(format.bufferFrames);
        want.callback = hostCallback;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            stopSubsystem();
            return false;
        }
        format.bufferFrames = have.samples;
        format.latencyFrames = latencyFor(have.samples);
    } else {
        format.latencyFrames = format.bufferFrames;
        silentRunning = false;
        silentQuit = false;
        // Under a limit on threads or address space neither may be had: the sink does not open.
        try {
            scratch.assign(std::size_t(format.bufferFrames) * format.channels * (format.bits / 8u), 0);
            silentThread = std::thread(silentLoop);
        } catch (const std::exception&) {
            scratch = {};
            return false;
        }
    }
    openSink = sink;
    sinkOpen = true;
    obtained = format;
    return true;
}

void startAudio() {
    if (!sinkOpen) return;
    if (openSink == AudioSink::Host) {
        SDL_PauseAudioDevice(device, 0);
    } else {
        std::lock_guard<std::mutex> hold(silentLock);
        silentRunning = true;
        silentWake.notify_all();
    }
}

void stopAudio() {
    if (!sinkOpen) return;
    if (openSink == AudioSink::Host) {
        SDL_PauseAudioDevice(device, 1); // under the device lock: no callback runs after it
    } else {
        std::lock_guard<std::mutex> hold(silentLock);
        silentRunning = false;
    }
}

void closeAudio() {
    if (!sinkOpen) return;
    if (openSink == AudioSink::Host) {
        sdl::closeAudioDevice(device);
        device = 0;
        stopSubsystem();
    } else {
        {
            std::lock_guard<std::mutex> hold(silentLock);
            silentQuit = true;
            silentWake.notify_all();
        }
        silentThread.join();
    }
    sinkOpen = false;
}

void lockAudio() {
    if (!sinkOpen) return;
    if (openSink == AudioSink::Host) SDL_LockAudioDevice(device);
    else silentLock.lock();
}

void unlockAudio() {
    if (!sinkOpen) return;
    if (openSink == AudioSink::Host) SDL_UnlockAudioDevice(device);
    else silentLock.unlock();
}

} // namespace platform
