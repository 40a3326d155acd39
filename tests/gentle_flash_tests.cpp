// The gentle flash against the full one: how high it lifts the palette, that a flash row holds it
// at one level, that new flashes are thinned to one per half second while every call still takes
// its retrace, and that a black-out ends a flash.
#include "gfx/flashes.h"
#include "gfx/palette.h"
#include "platform/display.h"
#include "platform/headless/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class GentleFlash : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        platform::setMode(platform::ModeGraphics);
        // Targets 0, 20, 62 and 63 in the first entries; the DAC at its target.
        for (int i = 0; i < 256; ++i) {
            const auto level = std::uint8_t(Targets[std::size_t(i) % Targets.size()]);
            gfx::writeDacEntry(std::uint8_t(i), level, level, level);
        }
        gfx::captureTargetPalette();
    }
    void TearDown() override { gfx::resetPalette(); }

    static std::uint8_t red(int entry) {
        std::uint8_t r, g, b;
        gfx::readDacEntry(std::uint8_t(entry), r, g, b);
        return r;
    }
    // Frames of a flash row: each a flash and the scene's decay by 3, then a present.
    void flashRowFrames(gfx::Flashes& flashes, int frames) {
        for (int i = 0; i < frames; ++i) {
            gfx::flash(flashes);
            gfx::fadeDownStep(3);
            platform::waitVerticalRetrace();
        }
    }
    static constexpr std::array<int, 4> Targets{0, 20, 62, 63};
    // Halfway from each target to white, rounded up.
    static constexpr std::array<int, 4> Glow{32, 42, 63, 63};
};

TEST_F(GentleFlash, LiftsEachComponentHalfwayToWhiteOrLeavesItWhereItIsAbove) {
    gfx::Flashes gentle{true};
    gfx::writeDacEntry(4, 50, 50, 50); // above its glow of 32
    const std::uint64_t before = platform::headless::retraceCount();
    gfx::flash(gentle);
    EXPECT_EQ(platform::headless::retraceCount() - before, 1u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(red(i), Glow[std::size_t(i)]) << "entry " << i;
    EXPECT_EQ(red(4), 50);

    gfx::Flashes full;
    gfx::flash(full);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(red(i), 63) << "entry " << i;
}

TEST_F(GentleFlash, AFlashRowHoldsItsLevelInsteadOfClimbingToWhite) {
    gfx::Flashes gentle{true};
    flashRowFrames(gentle, 12);
    EXPECT_EQ(red(0), Glow[0] - 3);
    EXPECT_EQ(red(1), Glow[1] - 3);
}

TEST_F(GentleFlash, NewFlashesComeHalfASecondApartAndEveryCallWaitsItsRetrace) {
    struct Case {
        int quietFrames; // frames without a flash between two flash rows, each frame two retraces
        bool second;     // the second row flashes
    };
    // A flash frame and a quiet frame each last about 28.5 ms here: 17 quiet frames after a
    // one-frame row put the second row 0.51 s after the first.
    for (const Case c : {Case{3, false}, Case{15, false}, Case{17, true}, Case{40, true}}) {
        SCOPED_TRACE(c.quietFrames);
        SetUp();
        gfx::Flashes gentle{true};
        flashRowFrames(gentle, 1);
        for (int i = 0; i < c.quietFrames; ++i) {
            gfx::fadeDownStep(3);
            platform::waitVerticalRetrace();
            platform::waitVerticalRetrace();
        }
        const std::uint8_t settled = red(0);
        const std::uint64_t before = platform::headless::retraceCount();
        gfx::flash(gentle);
        EXPECT_EQ(platform::headless::retraceCount() - before, 1u);
        EXPECT_EQ(red(0), c.second ? Glow[0] : settled);
    }
}

TEST_F(GentleFlash, ABlackOutEndsTheFlashSoTheStrobeAfterItStaysBlack) {
    gfx::Flashes gentle{true};
    for (int frame = 0; frame < 4; ++frame) {
        gfx::flash(gentle);
        EXPECT_EQ(red(0), frame == 0 ? Glow[0] : 0) << "frame " << frame;
        platform::waitVerticalRetrace();
        gfx::blackOut(gentle);
        platform::waitVerticalRetrace();
    }
}

} // namespace
