// The beat routines as tables of clock values: what each draws where into BackBuffer (checked
// against the same pictures drawn by hand into a second frame) and how often it flashes white
// (each flash waits for one retrace and leaves the whole DAC white).
#include "gfx/frame.h"
#include "gfx/frame_testing.h"
#include "gfx/image_bank.h"
#include "gfx/palette.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/beats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using enum gfx::ImageId;

// Calls the beat routines with chosen clock values and compares what they leave in BackBuffer and
// the DAC with tables. A table entry lists pictures, which the fixture draws by hand into a frame
// of its own before it runs the routine on the real one. Routines that draw pictures are given
// whole entries, while those that only flash go through a helper that sweeps a range of rows with
// empty ones. The headless platform is reset before each test, and flashes are counted as the
// difference in retraces around a call.
struct Drawn {
    gfx::ImageId image;
    std::uint16_t x;
    std::uint16_t y;
};

// An empty `drawn` asks for a frame left all zero, not for a frame that goes unchecked. `flashes`
// is an exact count of retraces.
struct Case {
    std::uint16_t position;
    std::uint16_t row;
    std::vector<Drawn> drawn; // in drawing order
    int flashes;
};

class BeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        gfx::setBackBufferAllocator(nullptr);
        gfx::setGraphicsMode();
        gfx::allocBackBuffer();
        // Must be a full frame in size, since check() lets the drawing code write here through
        // BackBuffer.
        expected.assign(gfx::FrameBytes, 0);
    }
    void TearDown() override { gfx::freeBackBuffer(); }

    // Runs the routine at the clock value and checks the frame and the flashes it leaves.
    void check(void (*routine)(sound::SongTime), const Case& c) {
        SCOPED_TRACE(::testing::Message() << "position " << c.position << " row " << c.row);
        // What the routine should leave: the pictures drawn in order over a cleared frame.
        std::uint8_t* frame = gfx::BackBuffer;
        // drawImage takes no target, so BackBuffer itself is pointed at the expected frame. It has
        // to be put back before the routine runs, or the routine would draw over the expectation
        // and TearDown would free the wrong memory.
        gfx::BackBuffer = expected.data();
        gfx::fillBuffer(0, gfx::BackBuffer);
        for (const Drawn& d : c.drawn) gfx::drawImage(d.image, d.x, d.y, 0);
        gfx::BackBuffer = frame;

        // Clearing the frame and filling the DAC with a dark colour keeps an earlier case from
        // passing this one: pictures or white found afterwards can only come from this call.
        gfx::fillBuffer(0, gfx::BackBuffer);
        for (int i = 0; i < 256; ++i) gfx::writeDacEntry(std::uint8_t(i), 1, 2, 3);
        const std::uint64_t before = platform::headless::retraceCount();
        routine({c.position, c.row});
        EXPECT_EQ(int(platform::headless::retraceCount() - before), c.flashes);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), gfx::BackBuffer)) << "a different frame was drawn";
        const std::uint8_t* dac = platform::headless::dacTable();
        // 768 is 256 entries of three components, and 63 is the highest value of a 6-bit DAC
        // component.
        const bool white = std::all_of(dac, dac + 768, [](std::uint8_t v) { return v == 63; });
        // Checked both ways: a flash must leave the DAC white, and a call without one must not.
        EXPECT_EQ(white, c.flashes > 0);
    }

    // A routine that draws nothing: flashes exactly on the rows given, in every position tried.
    void checkFlashRows(void (*routine)(sound::SongTime), const std::vector<std::uint16_t>& positions,
                        const std::set<std::uint16_t>& rows) {
        // Rows run to 71, past the last pattern row, 63, so a routine that goes on flashing from
        // row 64 is caught. With rows {4, 12}, those two expect one flash and the other 70 none;
        // every one of them also expects an empty frame.
        for (std::uint16_t position : positions)
            for (std::uint16_t row = 0; row < 72; ++row) check(routine, {position, row, {}, rows.count(row) ? 1 : 0});
    }

    std::vector<std::uint8_t> expected;
};

TEST_F(BeatTest, CyclePortraitsShowsTheCycleTwiceThenTwentyAndTwentySix) {
    // A picture lasts four rows, so seven take 28 and the second round covers rows 28 to 55.
    // IMG_20 then holds 56 to 59, and IMG_26 everything from 60 up to the largest 16-bit row.
    const std::vector<std::pair<std::uint16_t, gfx::ImageId>> slots = {
        {0, IMG_23},  {3, IMG_23},  {4, IMG_21},  {8, IMG_20},  {12, IMG_26}, {16, IMG_24}, {20, IMG_27},
        {24, IMG_28}, {27, IMG_28}, {28, IMG_23}, {32, IMG_21}, {36, IMG_20}, {40, IMG_26}, {44, IMG_24},
        {48, IMG_27}, {52, IMG_28}, {56, IMG_20}, {59, IMG_20}, {60, IMG_26}, {63, IMG_26}, {64, IMG_26},
        {200, IMG_26}, {65535, IMG_26},
    };
    // The same table for three positions shows that the position does not matter.
    for (std::uint16_t position : {4, 9, 0})
        for (const auto& [row, image] : slots) check(show::cyclePortraits, {position, row, {{image, 73, 14}}, 0});
}

TEST_F(BeatTest, FlashOnAccentsFlashesOnTheAccentRowsOfEachPosition) {
    const std::set<std::uint16_t> none, beats{4, 12}, beatsAndEnd{4, 12, 48, 56, 60}, first{0};
    // Positions 4 and 10 are the neighbours of the flashing run 5 to 9, so a run that starts early
    // or ends late fails here.
    checkFlashRows(show::flashOnAccents, {0, 3, 4, 10, 11}, none);
    checkFlashRows(show::flashOnAccents, {5, 8}, beats);
    checkFlashRows(show::flashOnAccents, {6, 9}, beatsAndEnd);
    checkFlashRows(show::flashOnAccents, {7}, first);
}

TEST_F(BeatTest, ShowPortraitPairsDrawsEachPairWithItsLabelAndFlashesAsItComesAndGoes) {
    const Drawn p23{IMG_23, 8, 14}, p21{IMG_21, 8, 14}, p20{IMG_20, 8, 14}, p26{IMG_26, 8, 14}, p24{IMG_24, 8, 14},
        p27{IMG_27, 8, 14}, p28{IMG_28, 8, 14};
    const Drawn l13{IMG_13, 192, 13}, l16{IMG_16, 195, 13}, l15{IMG_15, 186, 13}, l10{IMG_10, 213, 13},
        l14{IMG_14, 193, 13}, l11{IMG_11, 190, 13}, l12{IMG_12, 189, 13};
    // A pair flashes on its first row and again on the first row of the gap after it; the rows
    // between draw the same picture without a flash. In position 10 the first pair stands on rows
    // 0 to 23 and the gap starts at 24. Position 11 clears its second pair at 56, earlier than the
    // others, and still flashes at 60 with nothing to remove. Position 13 has one pair only.
    const std::vector<Case> cases = {
        {10, 0, {p23, l13}, 1},  {10, 23, {p23, l13}, 0}, {10, 24, {}, 1},          {10, 31, {}, 0},
        {10, 32, {p21, l16}, 1}, {10, 59, {p21, l16}, 0}, {10, 60, {}, 1},          {10, 63, {}, 0},
        {11, 0, {p20, l15}, 1},  {11, 24, {}, 1},         {11, 32, {p26, l10}, 1},  {11, 55, {p26, l10}, 0},
        {11, 56, {}, 1},         {11, 58, {}, 0},         {11, 60, {}, 1},          {11, 63, {}, 0},
        {12, 0, {p24, l14}, 1},  {12, 12, {p24, l14}, 0}, {12, 24, {}, 1},          {12, 32, {p27, l11}, 1},
        {12, 59, {p27, l11}, 0}, {12, 60, {}, 1},         {12, 62, {}, 0},          {13, 0, {p28, l12}, 1},
        {13, 23, {p28, l12}, 0}, {13, 24, {}, 1},         {13, 32, {}, 0},          {13, 47, {}, 0},
        {13, 60, {}, 0},         {9, 0, {}, 0},           {14, 0, {}, 0},           {10, 64, {}, 0},
        {11, 100, {}, 0},
    };
    for (const Case& c : cases) check(show::showPortraitPairs, c);

    // The flash rows, and no others, in each position.
    checkFlashRows(show::showPortraitPairs, {9, 14}, {});
    const std::set<std::uint16_t> pos10{0, 24, 32, 60}, pos11{0, 24, 32, 56, 60}, pos13{0, 24};
    const std::vector<std::pair<std::uint16_t, std::set<std::uint16_t>>> flashRows{
        {10, pos10}, {11, pos11}, {12, pos10}, {13, pos13}};
    // checkFlashRows would expect an empty frame, which fails on rows that show a pair, so only
    // the retraces are compared here.
    for (const auto& [position, rows] : flashRows)
        for (std::uint16_t row = 0; row < 72; ++row) {
            const std::uint64_t before = platform::headless::retraceCount();
            show::showPortraitPairs({position, row});
            EXPECT_EQ(platform::headless::retraceCount() - before, rows.count(row) ? 1u : 0u)
                << "position " << position << " row " << row;
        }
}

TEST_F(BeatTest, ShowPortraitOverlaysLaysTheEmblemAndIconOverThePortrait) {
    const Drawn p23{IMG_23, 73, 14}, p21{IMG_21, 73, 14}, p20{IMG_20, 73, 14}, p24{IMG_24, 73, 14}, p27{IMG_27, 73, 14};
    const Drawn iconLow{IMG_19, 152, 58}, iconHigh{IMG_19, 152, 55}, iconTop{IMG_19, 150, 25}, emblem{IMG_17, 82, 31};
    // In position 13 a portrait changes every four rows, standing alone for two and then taking
    // its overlay: IMG_23 is bare on 48 and 49 and has the icon on 50 and 51. The last portrait
    // there has no end row, as 64 and 999 show, while position 14 stops at row 32. The overlay is
    // listed after the portrait because the later picture wins where they overlap.
    const std::vector<Case> cases = {
        {13, 47, {}, 0},
        {13, 48, {p23}, 0},
        {13, 49, {p23}, 0},
        {13, 50, {p23, iconLow}, 0},
        {13, 51, {p23, iconLow}, 0},
        {13, 52, {p21}, 0},
        {13, 53, {p21}, 0},
        {13, 54, {p21, emblem}, 0},
        {13, 55, {p21, emblem}, 0},
        {13, 56, {p20}, 0},
        {13, 58, {p20, emblem}, 0},
        {13, 59, {p20, emblem}, 0},
        {13, 60, {p24}, 0},
        {13, 61, {p24}, 0},
        {13, 62, {p24, iconHigh}, 0},
        {13, 63, {p24, iconHigh}, 0},
        {13, 64, {p24, iconHigh}, 0},
        {13, 999, {p24, iconHigh}, 0},
        {14, 0, {p27}, 0},
        {14, 1, {p27}, 0},
        {14, 2, {p27, iconTop}, 0},
        {14, 31, {p27, iconTop}, 0},
        {14, 32, {}, 0},
        {12, 50, {}, 0},
        {15, 0, {}, 0},
    };
    for (const Case& c : cases) check(show::showPortraitOverlays, c);
}

TEST_F(BeatTest, FlashEveryEighthRowAndOnBreakRowsIgnoreThePosition) {
    // Row 64 is a multiple of eight too, but it is left out of both sets: the flashing must stop
    // there.
    checkFlashRows(show::flashEveryEighthRow, {16, 18, 25, 0}, {0, 8, 16, 24, 32, 40, 48, 56});
    checkFlashRows(show::flashOnBreakRows, {17, 16, 3}, {0, 8, 16, 24, 32, 40, 48, 50, 54, 56, 60});
}

TEST_F(BeatTest, AlternatePortraitAndSwapPortraitPairChangeEveryEightRowsAndStopAt64) {
    const Drawn mid00{IMG_00, 100, 36}, mid01{IMG_01, 100, 36};
    const Drawn left00{IMG_00, 29, 36}, right01{IMG_01, 171, 36}, right00{IMG_00, 171, 36}, left01{IMG_01, 29, 36};
    // First and last rows of the eight-row blocks, split by whether row / 8 is even or odd: 23 / 8
    // is 2 and 31 / 8 is 3.
    const std::vector<std::uint16_t> evenRows{0, 7, 16, 23, 32, 39, 48, 55}, oddRows{8, 15, 24, 31, 40, 47, 56, 63};
    for (std::uint16_t position : {18, 23, 24, 25}) {
        for (std::uint16_t row : evenRows) {
            check(show::alternatePortrait, {position, row, {mid00}, 0});
            check(show::swapPortraitPair, {position, row, {left00, right01}, 0});
        }
        for (std::uint16_t row : oddRows) {
            check(show::alternatePortrait, {position, row, {mid01}, 0});
            // In odd blocks the two pictures trade sides: IMG_00 moves from x 29 to 171 and IMG_01
            // the other way.
            check(show::swapPortraitPair, {position, row, {right00, left01}, 0});
        }
        // Row 64 would begin another even block and 72 an odd one, so neither picture may carry on
        // past the end.
        for (std::uint16_t row : {64, 71, 72, 1000}) {
            check(show::alternatePortrait, {position, row, {}, 0});
            check(show::swapPortraitPair, {position, row, {}, 0});
        }
    }
}

} // namespace
