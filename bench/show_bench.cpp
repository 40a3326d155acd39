// The show's heaviest frames, as the frame loop makes them (a background, a portrait, a label or
// two, the fade pass, the present), against the 14.29 ms a frame has at 70.086 Hz; and the
// capture tool's speed as a multiple of real time.
#include "gfx/frame.h"
#include "gfx/frame_testing.h"
#include "gfx/image_bank.h"
#include "gfx/palette.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/timeline.h"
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

// One frame of a scene as the frame loop makes it at a song time: the scene's body from the
// scene table (background, portraits, labels, overlays, beat tests, the fade pass), then the
// present. Scene 11 at (12, 40) is a portrait at (8, 14) and its label over IMG_22; scene 12 at
// (13, 58) a portrait at (73, 14) with the emblem over IMG_25; scene 16 at (20, 4) a colour
// portrait; scene 17 at (24, 12) both colour portraits side by side.
void BM_SceneFrame(benchmark::State& state, int scene, gfx::ImageId palette, sound::SongTime now) {
    setUpScreen(palette);
    const auto start = Clock::now();
    for (auto _ : state) {
        show::runSceneBody(scene, now);
        gfx::presentFrame();
    }
    reportBudget(state, start);
    gfx::freeBackBuffer();
}
BENCHMARK_CAPTURE(BM_SceneFrame, Scene11, 11, IMG_18, sound::SongTime{12, 40});
BENCHMARK_CAPTURE(BM_SceneFrame, Scene12, 12, IMG_18, sound::SongTime{13, 58});
BENCHMARK_CAPTURE(BM_SceneFrame, Scene16, 16, IMG_00, sound::SongTime{20, 4});
BENCHMARK_CAPTURE(BM_SceneFrame, Scene17, 17, IMG_00, sound::SongTime{24, 12});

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
