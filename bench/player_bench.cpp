// A seek as the player makes it: the show and its music run again from the start in virtual
// time, presenting nothing, to the first frame of a scene, from the command to that frame.
#include "platform/headless/controls.h"
#include "show/player.h"
#include "show/show.h"
#include "sound/config.h"
#include "sound/devices.h"

#include <benchmark/benchmark.h>

namespace {

constexpr sound::SoundSettings Settings{sound::SoundBlaster, 5, 0x220, 5, 1, 44100, sound::ModeStereo | sound::Mode16Bit};

// Stops the show at the first frame shown after the rebuild.
void stopOnceShown(void*, const std::uint8_t*, const std::uint8_t*) { show::stopTimeline(); }

void BM_SeekToScene(benchmark::State& state, int scene) {
    for (auto _ : state) {
        state.PauseTiming();
        platform::headless::reset();
        show::resetShow();
        show::PlayerOptions options;
        options.start = show::parseWhen("scene:" + std::to_string(scene));
        show::startUp({.moduleName = VARTELIO_SOURCE_DIR "/vartelio.s3m", .settings = &Settings, .player = &options});
        platform::headless::setRetraceObserver(stopOnceShown, nullptr);
        state.ResumeTiming();
        show::playShow();
        state.PauseTiming();
        platform::headless::setRetraceObserver(nullptr, nullptr);
        show::shutDown();
        show::resetShow();
        state.ResumeTiming();
    }
    state.SetLabel("goal: at most 0.3 s for the last scene");
}
BENCHMARK_CAPTURE(BM_SeekToScene, LastScene, 18)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SeekToScene, MiddleScene, 10)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
