// The S3M player's render cost (one second of 44.1 kHz 16-bit stereo per iteration, the rate
// counter reading as a multiple of real time) and the cost of one pollMusicClock, with the
// soundtrack playing on the headless Sound Blaster.
#include "gfx/frame.h"
#include "platform/headless/controls.h"
#include "sound/config.h"
#include "sound/kit.h"
#include "sound/kit_state.h"
#include "sound/music.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr const char* Soundtrack = VARTELIO_SOURCE_DIR "/vartelio.s3m";

// Starts the kit on the Sound Blaster at 44100 Hz, 16-bit stereo, with the soundtrack playing.
sound::Module* startSoundtrack() {
    platform::headless::reset();
    sound::Module* module = nullptr;
    if (sound::startSoundKit({3, 5, 0x220, 5, 1, 44100, 10}) != 0 || sound::loadModule(Soundtrack, &sound::S3mPlayer, nullptr, module) != 0 ||
        sound::playModule(module, 0) != 0)
        std::abort();
    return module;
}

void stopSoundtrack(sound::Module* module) {
    sound::stopModule();
    sound::freeModule(module);
    sound::closeSoundKit();
}

void BM_RenderOneSecondAt44100Stereo(benchmark::State& state) {
    sound::Module* module = startSoundtrack();
    std::vector<std::uint8_t> second(44100 * 4);
    for (auto _ : state) {
        sound::serviceDevice(&sound::runningKit()->timer, second.data(), 44100, 0);
        benchmark::DoNotOptimize(second.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    stopSoundtrack(module);
}
BENCHMARK(BM_RenderOneSecondAt44100Stereo)->Unit(benchmark::kMillisecond);

void BM_PollMusicClock(benchmark::State& state) {
    sound::Module* module = startSoundtrack();
    std::vector<std::uint8_t> ahead(44100 * 4);
    sound::serviceDevice(&sound::runningKit()->timer, ahead.data(), 44100, 0); // a second of rows noted
    sound::pollMusicClock();
    for (auto _ : state) {
        sound::pollMusicClock();
        benchmark::DoNotOptimize(sound::MusicClock);
    }
    stopSoundtrack(module);
}
BENCHMARK(BM_PollMusicClock);

} // namespace
