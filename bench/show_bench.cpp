// The show's heaviest frames, as the frame loop makes them (a background, a portrait, a label or
// two, the fade pass, the present), against the 14.29 ms a frame has at 70.086 Hz; and the
// capture tool's speed as a multiple of real time.
#include "gfx/frame.h"
#include "gfx/frame_testing.h"
#include "gfx/image_bank.h"
#include "gfx/palette.h"
#include "gfx/pcx.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/timeline.h"
#include "tools/capture/capture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>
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

// The heaviest frame as the frame loop makes it (scene 11 at (12, 40): IMG_22, the portrait IMG_27
// in its window, its label IMG_11, the fade pass, then the present's copy and clear), its pictures
// decoded once when the scene first drew them, against a memcpy that writes as many bytes as the
// frame writes (the three pictures' opaque pixels, the copy to the screen and the clear). The two
// are timed in turn in one run, so the ratio holds on a busy machine; the goal is at most 3.
void BM_HeaviestFrameAgainstMemcpy(benchmark::State& state) {
    setUpScreen(IMG_18);
    constexpr sound::SongTime now{12, 40};
    std::size_t written = 2 * std::size_t(gfx::FrameBytes);
    for (gfx::ImageId id : {IMG_22, IMG_27, IMG_11}) written += gfx::decodePcx(gfx::imageBytes(id)).pixels.size();
    // The label's gaps are not written; count its opaque pixels only.
    const gfx::DecodedPcx label = gfx::decodePcx(gfx::imageBytes(IMG_11));
    written -= std::size_t(std::count(label.mask.begin(), label.mask.end(), 0));

    std::vector<std::uint8_t> from(written, 7), to(written);
    std::vector<double> frameNs, copyNs;
    constexpr int Batch = 50;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            show::runSceneBody(11, now);
            gfx::presentFrame();
        }
        frameNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / Batch);
        start = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            std::memcpy(to.data(), from.data(), written);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        copyNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / Batch);
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["written"] = double(written);
    state.counters["frame_ns"] = median(frameNs);
    state.counters["memcpy_ns"] = median(copyNs);
    state.counters["x_memcpy"] = median(frameNs) / median(copyNs);
    gfx::freeBackBuffer();
}
BENCHMARK(BM_HeaviestFrameAgainstMemcpy);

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
