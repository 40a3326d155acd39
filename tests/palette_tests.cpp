// The palette effects on the headless DAC: the fades' steps and end points, the decay after a
// flash, the flashes' retrace wait, capture, the 8-bit writes and the flicker with scripted draws.
#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/random.h"
#include "gfx/random_testing.h"
#include "platform/display.h"
#include "platform/headless/controls.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Palette = std::array<std::uint8_t, 768>;

Palette dac() {
    Palette p;
    std::copy_n(platform::headless::dacTable(), 768, p.begin());
    return p;
}

void loadDac(const Palette& p) {
    for (int i = 0; i < 256; ++i) gfx::writeDacEntry(std::uint8_t(i), p[i * 3u], p[i * 3u + 1], p[i * 3u + 2]);
}

// Levels spread over 0..63 with every level present in every component.
Palette spread(unsigned salt) {
    Palette p;
    for (unsigned k = 0; k < 768; ++k) p[k] = std::uint8_t((k * 37u + salt * 11u + k / 64u) % 64u);
    return p;
}

// Scripted draws for flickerEntry, handed out in order.
std::vector<std::uint8_t> draws;
std::size_t drawsTaken = 0;
std::uint8_t scriptedDraw() { return draws.at(drawsTaken++); }

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        gfx::setGraphicsMode();
        gfx::resetPalette();
    }
    void TearDown() override { gfx::setRandomSource(nullptr); }

    // Makes p the target palette the way the show does: into the DAC, then captured.
    static void target(const Palette& p) {
        loadDac(p);
        gfx::captureTargetPalette();
    }
};

TEST_F(PaletteTest, WritesKeepTheLowSixBits) {
    gfx::writeDacEntry(9, 200, 64, 63);
    std::uint8_t r, g, b;
    gfx::readDacEntry(9, r, g, b);
    EXPECT_EQ(r, 8);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 63);
}

// Each stepping effect, run from many start palettes against one target, moves each component
// only the way and by the amount its rule allows, and every one of the 768 components is covered.
TEST_F(PaletteTest, SteppingEffectsMoveEachComponentByTheirRule) {
    struct Effect {
        const char* name;
        void (*step)();
        int (*expected)(int c, int t);
    };
    const Effect effects[] = {
        {"fadeInStep", gfx::fadeInStep, [](int c, int t) { return c < t ? c + 1 : c; }},
        {"fadeOutStep", gfx::fadeOutStep, [](int c, int) { return c > 0 ? c - 1 : c; }},
        {"fadeDownStep(3)", [] { gfx::fadeDownStep(3); }, [](int c, int t) { return c > t ? c - 3 : c; }},
        {"fadeDownStep(1)", [] { gfx::fadeDownStep(1); }, [](int c, int t) { return c > t ? c - 1 : c; }},
    };
    const Palette goal = spread(0);
    for (const auto& e : effects) {
        for (unsigned salt = 1; salt < 9; ++salt) {
            target(goal);
            // Starts of at least 3 so the decay by 3 stays in range; the rule table checks it all.
            Palette start = spread(salt);
            for (auto& c : start) c = std::uint8_t(c < 3 ? c + 3 : c);
            loadDac(start);
            e.step();
            const Palette after = dac();
            for (std::size_t k = 0; k < 768; ++k) {
                ASSERT_EQ(after[k], e.expected(start[k], goal[k]))
                    << e.name << " component " << k << " from " << int(start[k]) << " toward " << int(goal[k]);
            }
        }
    }
}

TEST_F(PaletteTest, SixtyThreeStepsReachTheTargetOrBlack) {
    const Palette goal = spread(3);
    target(goal);
    loadDac(Palette{});
    for (int i = 0; i < 62; ++i) gfx::fadeInStep();
    EXPECT_NE(dac(), goal) << "a level-63 component needs all 63 steps";
    gfx::fadeInStep();
    EXPECT_EQ(dac(), goal);
    gfx::fadeInStep();
    EXPECT_EQ(dac(), goal);

    gfx::flashWhite();
    for (int i = 0; i < 63; ++i) gfx::fadeOutStep();
    EXPECT_EQ(dac(), Palette{});
}

TEST_F(PaletteTest, DecayByThreeAfterFlashSettlesOnAMultipleOfThree) {
    Palette goal{};
    goal[5 * 3 + 1] = 10;
    target(goal);
    gfx::flashWhite();
    std::vector<int> seen;
    for (int i = 0; i < 25; ++i) {
        gfx::fadeDownStep(3);
        std::uint8_t r, g, b;
        gfx::readDacEntry(5, r, g, b);
        seen.push_back(g);
    }
    std::vector<int> expected;
    for (int level = 60; level >= 9; level -= 3) expected.push_back(level);
    while (expected.size() < seen.size()) expected.push_back(9);
    EXPECT_EQ(seen, expected);
    // Target 0 decays to 0 through 63, 60, ..., 3.
    EXPECT_EQ(dac()[0], 0);
}

TEST_F(PaletteTest, DecayByOneReachesEachTargetAfterExactly63MinusTargetSteps) {
    const Palette goal = spread(5);
    target(goal);
    gfx::flashWhite();
    for (int calls = 1; calls <= 64; ++calls) {
        gfx::fadeDownStep(1);
        const Palette now = dac();
        for (std::size_t k = 0; k < 768; ++k) {
            const int reached = 63 - goal[k];
            ASSERT_EQ(now[k], calls >= reached ? goal[k] : 63 - calls) << "component " << k << " call " << calls;
        }
    }
}

// A step larger than the component itself stops at 0 instead of wrapping round to a bright level.
TEST_F(PaletteTest, DecayByMoreThanTheComponentStopsAtZero) {
    target(Palette{});
    gfx::writeDacEntry(1, 2, 5, 0);
    gfx::fadeDownStep(5);
    std::uint8_t r, g, b;
    gfx::readDacEntry(1, r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(PaletteTest, CaptureAfterFlashMakesTheDecayChangeNothing) {
    target(spread(1));
    gfx::flashWhite();
    gfx::captureTargetPalette();
    Palette white;
    white.fill(63);
    EXPECT_EQ(gfx::TargetPalette, white);
    gfx::fadeDownStep(3);
    gfx::fadeDownStep(1);
    EXPECT_EQ(dac(), white);
}

TEST_F(PaletteTest, CaptureTakesEntry255Too) {
    gfx::writeDacEntry(255, 7, 8, 9);
    gfx::captureTargetPalette();
    EXPECT_EQ(gfx::TargetPalette[765], 7);
    EXPECT_EQ(gfx::TargetPalette[766], 8);
    EXPECT_EQ(gfx::TargetPalette[767], 9);
}

// The whole palette changes right after a retrace starts: the screen shown at that retrace still
// has the old one, and the retrace wait is the only one.
TEST_F(PaletteTest, FlashAndBlackOutChangeThePaletteAfterOneRetrace) {
    struct Fill {
        void (*effect)();
        std::uint8_t level;
    };
    for (const Fill f : {Fill{gfx::flashWhite, 63}, Fill{gfx::blackOut, 0}}) {
        const Palette before = spread(2);
        loadDac(before);
        static Palette shown;
        platform::headless::setRetraceObserver(
            [](void*, const std::uint8_t*, const std::uint8_t* table) { std::copy_n(table, 768, shown.begin()); },
            nullptr);
        const auto retraces = platform::headless::retraceCount();
        f.effect();
        platform::headless::setRetraceObserver(nullptr, nullptr);
        EXPECT_EQ(platform::headless::retraceCount(), retraces + 1);
        EXPECT_EQ(shown, before);
        Palette filled;
        filled.fill(f.level);
        EXPECT_EQ(dac(), filled);
    }
}

TEST_F(PaletteTest, FlickerWritesOneDrawTimesTheFactorsInEightBits) {
    struct Flicker {
        std::uint8_t draw;
        double red, green, blue;
        std::uint8_t r, g, b;
    };
    const Flicker cases[] = {
        {200, 1.0, 1.0, 1.0, 8, 8, 8},
        {63, 1.0, 1.0, 1.0, 63, 63, 63},
        {127, 1.0, 1.0, 1.0, 63, 63, 63},
        {191, 1.0, 1.0, 1.0, 63, 63, 63},
        {254, 1.0, 1.0, 1.0, 62, 62, 62},
        {0, 1.0, 1.0, 1.0, 0, 0, 0},
        {64, 1.0, 1.0, 1.0, 0, 0, 0},
        {128, 1.0, 1.0, 1.0, 0, 0, 0},
        {192, 1.0, 1.0, 1.0, 0, 0, 0},
        // Halves away from zero: 1.5 -> 2, 4.5 -> 5, -1.5 -> -2 (FEh, kept as 62).
        {3, 0.5, 1.5, -0.5, 2, 5, 62},
        // 2.49 -> 2, 2.51 -> 3, 300 -> 2Ch (44).
        {1, 2.49, 2.51, 300.0, 2, 3, 44},
    };
    gfx::setRandomSource(scriptedDraw);
    for (const auto& c : cases) {
        draws = {c.draw};
        drawsTaken = 0;
        gfx::writeDacEntry(31, 1, 1, 1);
        gfx::writeDacEntry(33, 1, 1, 1);
        gfx::flickerEntry(32, c.red, c.green, c.blue);
        EXPECT_EQ(drawsTaken, 1u) << "one draw serves all three components";
        std::uint8_t r, g, b;
        gfx::readDacEntry(32, r, g, b);
        EXPECT_EQ(r, c.r) << "draw " << int(c.draw);
        EXPECT_EQ(g, c.g) << "draw " << int(c.draw);
        EXPECT_EQ(b, c.b) << "draw " << int(c.draw);
        gfx::readDacEntry(31, r, g, b);
        EXPECT_EQ(r + g + b, 3) << "only the flickering entry changes";
        gfx::readDacEntry(33, r, g, b);
        EXPECT_EQ(r + g + b, 3) << "only the flickering entry changes";
    }
}

} // namespace
