// Decode cost of the PCX blitter on pictures shaped like the show's (a run-heavy full-frame
// background, a literal-heavy 174 x 172 greyscale portrait, the portrait as a 320 x 200 overlay at
// (73, 14), a name label) and on the show's own dithered pictures, each against a memset of the
// bytes it writes; the palette passes; and the show's heaviest frame: background, portrait, label
// and one fade pass.
#include "gfx/frame.h"
#include "gfx/image_bank.h"
#include "gfx/palette.h"
#include "gfx/pcx.h"
#include "platform/display.h"
#include "platform/headless/controls.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t Clear = 255;

// A small deterministic generator, so every run decodes the same pictures.
struct Lcg {
    std::uint32_t s;
    std::uint32_t next() { return s = s * 1664525u + 1013904223u, s >> 8; }
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

// Run-length encodes width x height pixels the way PCX writers do: runs of up to 63 within a row,
// a single pixel below C0h as a literal, everything else as a run.
Bytes encodePcx(int width, int height, const Bytes& pixels) {
    Bytes p(128, 0);
    p[0] = 0x0A;
    p[1] = 0x05;
    p[2] = 1;
    p[3] = 8;
    p[8] = std::uint8_t((width - 1) & 0xFF);
    p[9] = std::uint8_t((width - 1) >> 8);
    p[10] = std::uint8_t((height - 1) & 0xFF);
    p[11] = std::uint8_t((height - 1) >> 8);
    p[65] = 1;
    p[66] = std::uint8_t(width & 0xFF);
    p[67] = std::uint8_t(width >> 8);
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* row = &pixels[std::size_t(r) * std::size_t(width)];
        for (int c = 0; c < width;) {
            int n = 1;
            while (c + n < width && n < 63 && row[c + n] == row[c]) ++n;
            if (n == 1 && row[c] < 0xC0) {
                p.push_back(row[c]);
            } else {
                p.push_back(std::uint8_t(0xC0 | n));
                p.push_back(row[c]);
            }
            c += n;
        }
    }
    p.push_back(0x0C);
    for (int i = 0; i < 256; ++i) p.insert(p.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    return p;
}

// A framed background: a textured ground of streaks 1 to 24 pixels long in colours 32..250, and a
// dark window at (8, 14)-(181, 185). About 15 KB, as the show's framed backgrounds are.
Bytes background() {
    Lcg g{7};
    Bytes px(std::size_t(gfx::FrameBytes));
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 320;) {
            const int n = 1 + g.below(24);
            const auto v = std::uint8_t(32 + g.below(219));
            for (int k = 0; k < n && c < 320; ++k, ++c) px[std::size_t(r) * 320 + std::size_t(c)] = v;
        }
        for (int c = 8; c <= 181; ++c) {
            if (r >= 14 && r <= 185) px[std::size_t(r) * 320 + std::size_t(c)] = 1;
        }
    }
    return encodePcx(320, 200, px);
}

// A greyscale photo in levels 2..31 that wanders by small steps: mostly literals, some short runs.
Bytes portraitPixels() {
    Lcg g{11};
    Bytes px(174 * 172);
    for (int r = 0; r < 172; ++r) {
        int level = 16;
        for (int c = 0; c < 174; ++c) {
            level += g.below(5) - 2;
            level = level < 2 ? 2 : level > 31 ? 31 : level;
            px[std::size_t(r) * 174 + std::size_t(c)] = std::uint8_t(level);
        }
    }
    return px;
}

Bytes portrait() { return encodePcx(174, 172, portraitPixels()); }

// The same photo as the image bank holds it: a 320 x 200 canvas, colour 255 outside the photo.
Bytes portraitOverlay() {
    const Bytes photo = portraitPixels();
    Bytes px(std::size_t(gfx::FrameBytes), Clear);
    for (int r = 0; r < 172; ++r) std::memcpy(&px[std::size_t(r) * 320], &photo[std::size_t(r) * 174], 174);
    return encodePcx(320, 200, px);
}

// A name label: white strokes of 1 to 6 pixels in colour 31 with gaps, in an 82 x 174 column.
Bytes label() {
    Lcg g{5};
    Bytes px(std::size_t(gfx::FrameBytes), Clear);
    for (int r = 0; r < 174; ++r) {
        if (r % 25 > 17) continue; // space between the lines of lettering
        for (int c = 0; c < 82;) {
            const int gap = 2 + g.below(9), stroke = 1 + g.below(6);
            c += gap;
            for (int k = 0; k < stroke && c < 82; ++k, ++c) px[std::size_t(r) * 320 + std::size_t(c)] = 31;
        }
    }
    return encodePcx(320, 200, px);
}

// Non-transparent pixels of an encoded picture: the bytes a draw writes.
std::int64_t opaqueBytes(std::span<const std::uint8_t> picture) {
    std::vector<std::uint8_t> frame(gfx::FrameBytes, 0);
    gfx::blitPcx(0, 0, picture, frame.data(), 0);
    std::vector<std::uint8_t> probe(gfx::FrameBytes, 1);
    gfx::blitPcx(0, 0, picture, probe.data(), 0);
    std::int64_t n = 0;
    for (int i = 0; i < gfx::FrameBytes; ++i) n += frame[std::size_t(i)] == probe[std::size_t(i)];
    return n;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Benchmarks often run beside other work: the median of many timings stands for the cost, where a
// mean would carry every preemption.
double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Seconds of one memset of bytes: the median over batches of 200.
double memsetSeconds(std::int64_t bytes) {
    std::vector<std::uint8_t> frame(gfx::FrameBytes, 0);
    constexpr int Batch = 200;
    std::vector<double> perCall;
    for (int round = 0; round < 201; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            std::memset(frame.data(), std::uint8_t(i), std::size_t(bytes));
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        }
        perCall.push_back(secondsSince(start) / Batch);
    }
    return median(perCall);
}

// Runs body once an iteration, timed by hand; answers the median seconds of one run.
template <typename Body>
double timeEach(benchmark::State& state, Body body) {
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        benchmark::ClobberMemory();
        const double elapsed = secondsSince(start);
        state.SetIterationTime(elapsed);
        times.push_back(elapsed);
    }
    return median(times);
}

// Decodes picture at (x, y) in every iteration, timed by hand, and reports the bytes it writes per
// nanosecond and its time over a memset of those bytes.
void decode(benchmark::State& state, std::span<const std::uint8_t> picture, std::uint16_t x, std::uint16_t y) {
    std::vector<std::uint8_t> frame(gfx::FrameBytes, 0);
    const double perDraw = timeEach(state, [&] {
        gfx::blitPcx(x, y, picture, frame.data(), 0);
        benchmark::DoNotOptimize(frame.data());
    });
    const std::int64_t written = opaqueBytes(picture);
    state.counters["written"] = double(written);
    state.counters["encoded"] = double(picture.size());
    state.counters["median_ns"] = perDraw * 1e9;
    state.counters["B_per_ns"] = double(written) / (perDraw * 1e9);
    state.counters["x_memset"] = perDraw / memsetSeconds(written);
}

const Bytes Background = background();
const Bytes Portrait = portrait();
const Bytes Overlay = portraitOverlay();
const Bytes Label = label();

void BM_DecodeFullFrameBackground(benchmark::State& s) { decode(s, Background, 0, 0); }
void BM_DecodePortrait174x172(benchmark::State& s) { decode(s, Portrait, 73, 14); }
void BM_DecodePortraitOverlayAt73x14(benchmark::State& s) { decode(s, Overlay, 73, 14); }
void BM_DecodeLabelAt186x13(benchmark::State& s) { decode(s, Label, 186, 13); }
BENCHMARK(BM_DecodeFullFrameBackground)->UseManualTime();
BENCHMARK(BM_DecodePortrait174x172)->UseManualTime();
BENCHMARK(BM_DecodePortraitOverlayAt73x14)->UseManualTime();
BENCHMARK(BM_DecodeLabelAt186x13)->UseManualTime();

// The pictures of scene 11's heaviest frame as the show draws them: the framed background IMG_22,
// the dithered greyscale portrait IMG_24 in its window and the name label IMG_14.
void BM_DecodeImg22Background(benchmark::State& s) { decode(s, gfx::imageBytes(gfx::IMG_22), 0, 0); }
void BM_DecodeImg24PortraitAt8x14(benchmark::State& s) { decode(s, gfx::imageBytes(gfx::IMG_24), 8, 14); }
void BM_DecodeImg14LabelAt193x13(benchmark::State& s) { decode(s, gfx::imageBytes(gfx::IMG_14), 193, 13); }
BENCHMARK(BM_DecodeImg22Background)->UseManualTime();
BENCHMARK(BM_DecodeImg24PortraitAt8x14)->UseManualTime();
BENCHMARK(BM_DecodeImg14LabelAt193x13)->UseManualTime();

void BM_PaletteLoad(benchmark::State& state) {
    platform::headless::reset();
    std::vector<std::uint8_t> frame(gfx::FrameBytes, 0);
    const Bytes tiny = encodePcx(1, 1, {0});
    for (auto _ : state) {
        gfx::blitPcx(0, 0, tiny, frame.data(), 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaletteLoad);

// Every entry is read and written back whether it changes or not, so the levels do not matter.
void BM_FadeDownStep(benchmark::State& state) {
    platform::headless::reset();
    gfx::setGraphicsMode();
    gfx::resetPalette();
    gfx::flashWhite();
    for (auto _ : state) {
        gfx::fadeDownStep(1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FadeDownStep);

void BM_FlashWhite(benchmark::State& state) {
    platform::headless::reset();
    gfx::setGraphicsMode();
    for (auto _ : state) {
        gfx::flashWhite();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlashWhite);

void BM_FadeInStep(benchmark::State& state) {
    platform::headless::reset();
    gfx::setGraphicsMode();
    gfx::captureTargetPalette();
    gfx::blackOut();
    for (auto _ : state) {
        gfx::fadeInStep();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FadeInStep);

// The heaviest frame of the show: a framed background, a portrait in its window, its name label
// and one fade pass, against the 14.27 ms of one 70.086 Hz refresh (the aim: under 1%).
void BM_HeaviestFrame(benchmark::State& state) {
    platform::headless::reset();
    gfx::setGraphicsMode();
    gfx::captureTargetPalette();
    std::vector<std::uint8_t> frame(gfx::FrameBytes, 0);
    const double perFrame = timeEach(state, [&] {
        gfx::blitPcx(0, 0, Background, frame.data(), 0);
        gfx::blitPcx(8, 14, Overlay, frame.data(), 0);
        gfx::blitPcx(186, 13, Label, frame.data(), 0);
        gfx::fadeInStep();
        benchmark::DoNotOptimize(frame.data());
    });
    state.counters["median_ns"] = perFrame * 1e9;
    state.counters["budget_pct"] = 100.0 * perFrame * platform::RetraceHz;
}
BENCHMARK(BM_HeaviestFrame)->UseManualTime();

} // namespace
