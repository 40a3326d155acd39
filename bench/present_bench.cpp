// presentFrame (copy of BackBuffer to the screen and its clear) against a bare memcpy + memset of
// the same 64000 bytes; the headless retrace wait returns at once, so only the two passes count.
#include "gfx/frame.h"
#include "platform/display.h"
#include "platform/headless/controls.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_PresentFrame(benchmark::State& state) {
    platform::headless::reset();
    gfx::setGraphicsMode();
    gfx::allocBackBuffer();
    for (auto _ : state) {
        gfx::presentFrame();
        benchmark::ClobberMemory();
    }
    gfx::freeBackBuffer();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * gfx::FrameBytes);
}
BENCHMARK(BM_PresentFrame);

void BM_BareCopyAndClear(benchmark::State& state) {
    std::vector<std::uint8_t> source(gfx::FrameBytes, 3), screen(gfx::FrameBytes);
    for (auto _ : state) {
        std::memcpy(screen.data(), source.data(), gfx::FrameBytes);
        benchmark::DoNotOptimize(screen.data());
        std::memset(source.data(), 0, gfx::FrameBytes);
        benchmark::DoNotOptimize(source.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * gfx::FrameBytes);
}
BENCHMARK(BM_BareCopyAndClear);

} // namespace
