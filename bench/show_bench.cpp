// The show's heaviest frames, as the frame loop makes them (a background, a portrait, a label or
// two, the fade pass, the present), against the 14.29 ms a frame has at 70.086 Hz; and the
// capture tool's speed as a multiple of real time.
#include "gfx/frame.h"
#include "gfx/image_bank.h"
#include "gfx/palette.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "show/beats.h"
#include "sound/music.h"
#include "tools/capture/capture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

using enum gfx::ImageId;

constexpr double FrameBudgetNs = 1e9 / platform::RetraceHz;

void setUpScreen(gfx::ImageId palette) {
    platform::headless::reset();
    gfx::setBackBufferAllocator(nullptr);
    gfx::setGraphicsMode();
    gfx::allocBackBuffer();
    gfx::drawImage(palette, 0, 0, 1);
    gfx::captureTargetPalette();
}

using Clock = std::chrono::steady_clock;

// Time per frame as a percentage of the frame budget.
void reportBudget(benchmark::State& state, Clock::time_point start) {
    const double perFrameNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                              double(state.iterations());
    state.counters["pct_of_budget"] = 100 * perFrameNs / FrameBudgetNs;
}

// Scene 11 at (12, 40): IMG_22, a portrait at (8, 14) and its label, fadeDownStep(3), present.
void BM_FrameScene11(benchmark::State& state) {
    setUpScreen(IMG_18);
    sound::MusicClock = {12, 40};
    const auto start = Clock::now();
    for (auto _ : state) {
        gfx::drawImage(IMG_22, 0, 0, 0);
        show::showPortraitPairs();
        gfx::fadeDownStep(3);
        gfx::presentFrame();
    }
    reportBudget(state, start);
    gfx::freeBackBuffer();
}
BENCHMARK(BM_FrameScene11);

// Scene 12 at (13, 58): IMG_25, a portrait at (73, 14) and the emblem over it.
void BM_FrameScene12(benchmark::State& state) {
    setUpScreen(IMG_18);
    sound::MusicClock = {13, 58};
    const auto start = Clock::now();
    for (auto _ : state) {
        gfx::drawImage(IMG_25, 0, 0, 0);
        show::showPortraitOverlays();
        gfx::fadeDownStep(3);
        gfx::presentFrame();
    }
    reportBudget(state, start);
    gfx::freeBackBuffer();
}
BENCHMARK(BM_FrameScene12);

// Scene 16 at (20, 4): a colour portrait at (100, 36), the beat test, the fade pass.
void BM_FrameScene16(benchmark::State& state) {
    setUpScreen(IMG_00);
    sound::MusicClock = {20, 4};
    const auto start = Clock::now();
    for (auto _ : state) {
        show::alternatePortrait();
        show::flashEveryEighthRow();
        gfx::fadeDownStep(3);
        gfx::presentFrame();
    }
    reportBudget(state, start);
    gfx::freeBackBuffer();
}
BENCHMARK(BM_FrameScene16);

// Scene 17 at (24, 12): both colour portraits side by side.
void BM_FrameScene17(benchmark::State& state) {
    setUpScreen(IMG_00);
    sound::MusicClock = {24, 12};
    const auto start = Clock::now();
    for (auto _ : state) {
        show::swapPortraitPair();
        show::flashEveryEighthRow();
        gfx::fadeDownStep(3);
        gfx::presentFrame();
    }
    reportBudget(state, start);
    gfx::freeBackBuffer();
}
BENCHMARK(BM_FrameScene17);

// The whole show through vartelio-capture's run, 320 x 200 at 60 frames a second, PNG frames and
// WAV written, no MP4: virtual seconds of show per second of wall time.
void BM_CaptureWholeShow(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vartelio-capture-bench-" + std::to_string(::getpid()));
    capture::Options options;
    options.modulePath = (fs::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m").string();
    options.outputDir = dir.string();
    options.mp4 = false;
    options.progress = false;
    options.frames = state.range(0) != 0;
    double shown = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const capture::Result result = capture::runCapture(options);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        shown += double(result.showNs) / 1e9;
        if (!result.ok) state.SkipWithError(result.error.c_str());
    }
    fs::remove_all(dir);
    state.counters["x_realtime"] = shown / wall;
    state.counters["show_s"] = shown / double(state.iterations());
}
BENCHMARK(BM_CaptureWholeShow)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("frames")
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
