// BackBuffer, presentFrame, the headless retrace clock and the DAC stand-in.
#include "gfx/frame.h"
#include "gfx/frame_testing.h"
#include "platform/monotonic_clock.h"
#include "platform/display.h"
#include "platform/common/retrace.h"
#include "platform/headless/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        gfx::setBackBufferAllocator(nullptr);
        gfx::setGraphicsMode();
        gfx::allocBackBuffer();
    }
    void TearDown() override { gfx::freeBackBuffer(); }
};

TEST_F(FrameTest, PresentShowsTheFrameAndClearsBackBuffer) {
    for (int i = 0; i < gfx::FrameBytes; ++i) gfx::BackBuffer[i] = std::uint8_t(i * 7 + i / 320);
    std::vector<std::uint8_t> drawn(gfx::BackBuffer, gfx::BackBuffer + gfx::FrameBytes);

    gfx::presentFrame();
    const std::uint8_t* screen = platform::videoMemory();
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), screen));
    EXPECT_TRUE(std::all_of(gfx::BackBuffer, gfx::BackBuffer + gfx::FrameBytes, [](auto b) { return b == 0; }));

    gfx::presentFrame();
    EXPECT_TRUE(std::all_of(screen, screen + gfx::FrameBytes, [](auto b) { return b == 0; }));
    EXPECT_EQ(platform::headless::retraceCount(), 2u);
}

TEST_F(FrameTest, FillAndCopyReachFirstAndLastByte) {
    // One byte past the frame on each side stays untouched.
    std::vector<std::uint8_t> a(gfx::FrameBytes + 2, 0x11), b(gfx::FrameBytes + 2, 0x22);
    gfx::fillBuffer(0xAB, a.data() + 1);
    EXPECT_EQ(a[0], 0x11);
    EXPECT_EQ(a[1], 0xAB);
    EXPECT_EQ(a[gfx::FrameBytes], 0xAB);
    EXPECT_EQ(a[gfx::FrameBytes + 1], 0x11);

    a[gfx::FrameBytes] = 0x5C;
    gfx::copyBuffer(a.data() + 1, b.data() + 1);
    EXPECT_EQ(b[0], 0x22);
    EXPECT_EQ(b[1], 0xAB);
    EXPECT_EQ(b[gfx::FrameBytes], 0x5C);
    EXPECT_EQ(b[gfx::FrameBytes + 1], 0x22);
}

TEST(RetraceClock, EachWaitAdvancesExactlyOnePeriod) {
    platform::headless::reset();
    std::uint64_t last = platform::monotonicNs();
    EXPECT_EQ(last, 0u);
    for (int k = 1; k <= 701; ++k) {
        gfx::waitRetrace();
        const std::uint64_t now = platform::monotonicNs();
        // 14268123.1 ns a period: every step is that, rounded down or up.
        EXPECT_TRUE(now - last == 14268123u || now - last == 14268124u) << k;
        last = now;
    }
    // 70.086 retraces a second: 701 of them take 10.0021 s.
    EXPECT_EQ(last, platform::retraceStartNs(701));
    EXPECT_NEAR(double(last) / 1e9, 701.0 / platform::RetraceHz, 1e-9);
    EXPECT_NEAR(platform::RetraceHz, 70.086, 0.0005);
}

// A show that goes on (a song that never reaches the last scene's end) keeps exact, rising
// retrace times long past the 12 minutes where k x 800 x 449 x 1e9 leaves 64 bits.
TEST(RetraceClock, StaysExactForDaysOfRetraces) {
    for (const std::uint64_t k : {51'354ull, 51'355ull, 1'000'000ull, 100'000'000ull, 1'000'000'000ull}) {
        const double exact = double(k) * double(platform::DotsPerFrame) * 1e9 / double(platform::DotClockHz);
        EXPECT_NEAR(double(platform::retraceStartNs(k)), exact, exact * 1e-15 + 1) << k;
        EXPECT_GT(platform::retraceStartNs(k + 1), platform::retraceStartNs(k)) << k;
    }
    // 1007 retraces are 14.368 s to the nanosecond, however many came before.
    EXPECT_EQ(platform::retraceStartNs(1007ull * 1000), 14'368'000'000ull * 1000);
}

// The retrace a real-clock wait sleeps to: strictly after the moment asked, at the start of the
// show and long after the 12 minutes where the plain estimate leaves 64 bits. The 100 days are
// also worked out at compile time, where an estimate that wrapped would count up for hundreds of
// millions of steps and not build.
TEST(RetraceClock, WaitTakesTheFirstRetraceStrictlyAfterNow) {
    using platform::firstRetraceAfter;
    using platform::retraceStartNs;
    struct Case { std::uint64_t sinceNs, retrace; };
    constexpr Case Cases[] = {
        {0, 1},
        {retraceStartNs(1) - 1, 1},
        {retraceStartNs(1), 2},
        {retraceStartNs(1) + 1, 2},
        {retraceStartNs(54'000), 54'001},           // 12 min 50 s
        {retraceStartNs(605'000'000) - 1, 605'000'000}, // 100 days
    };
    static_assert(firstRetraceAfter(Cases[5].sinceNs) == Cases[5].retrace);
    for (const Case c : Cases) EXPECT_EQ(firstRetraceAfter(c.sinceNs), c.retrace) << c.sinceNs;
}

TEST(Dac, KeepsTheLowSixBitsOfEachComponent) {
    platform::headless::reset();
    struct Case { std::uint8_t written, stored; };
    for (const Case c : {Case{0, 0}, Case{63, 63}, Case{64, 0}, Case{200, 8}, Case{255, 63}, Case{127, 63}}) {
        platform::writeDac(17, c.written, std::uint8_t(c.written + 1), c.written);
        std::uint8_t r = 99, g = 99, b = 99;
        platform::readDac(17, r, g, b);
        EXPECT_EQ(r, c.stored);
        EXPECT_EQ(g, std::uint8_t(c.written + 1) & 0x3F);
        EXPECT_EQ(b, c.stored);
    }
}

TEST(Dac, SixToEightBitsOverAllLevels) {
    for (int v = 0; v < 64; ++v) {
        // The nearest 8-bit level to v / 63 of full scale.
        const int reference = int(double(v) * 255.0 / 63.0 + 0.5);
        EXPECT_EQ(platform::dacTo8Bit(std::uint8_t(v)), reference) << v;
    }
    EXPECT_EQ(platform::dacTo8Bit(0), 0);
    EXPECT_EQ(platform::dacTo8Bit(63), 255);
}

TEST(Dac, GraphicsModeClearsTheScreenAndLoadsTheBiosPalette) {
    platform::headless::reset();
    std::memset(platform::videoMemory(), 9, platform::ScreenBytes);
    gfx::setGraphicsMode();
    const std::uint8_t* screen = platform::videoMemory();
    EXPECT_TRUE(std::all_of(screen, screen + platform::ScreenBytes, [](auto b) { return b == 0; }));
    const std::uint8_t* dac = platform::headless::dacTable();
    // Black, EGA blue, bright white, the grey ramp's ends, the first hue (blue), the trailing blacks.
    EXPECT_EQ(std::vector<int>(dac, dac + 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(std::vector<int>(dac + 3, dac + 6), (std::vector<int>{0, 0, 42}));
    EXPECT_EQ(std::vector<int>(dac + 45, dac + 48), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(std::vector<int>(dac + 16 * 3, dac + 17 * 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(std::vector<int>(dac + 31 * 3, dac + 32 * 3), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(std::vector<int>(dac + 32 * 3, dac + 33 * 3), (std::vector<int>{0, 0, 63}));
    EXPECT_EQ(std::vector<int>(dac + 40 * 3, dac + 41 * 3), (std::vector<int>{63, 0, 0}));
    EXPECT_EQ(std::vector<int>(dac + 255 * 3, dac + 256 * 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(platform::headless::currentMode(), platform::ModeGraphics);
    gfx::setTextMode();
    EXPECT_EQ(platform::headless::currentMode(), platform::ModeText);
}

} // namespace
