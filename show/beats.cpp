// The beat routines as tables of clock conditions: which picture goes where on which rows, and on
// which rows the palette flashes white. A few walkers run the tables against the frame's song time.
#include "show/beats.h"

#include "gfx/flashes.h"
#include "gfx/image_bank.h"
#include "show/match.h"

#include <cstddef>
#include <span>

namespace show {
namespace {

using enum gfx::ImageId;

// A picture drawn at (x, y) in every frame whose clock meets both conditions.
struct PictureLine {
    Match position;
    Match row;
    gfx::ImageId image;
    std::uint16_t x;
    std::uint16_t y;
};

// A flash in every frame whose clock meets both conditions.
struct FlashLine {
    Match position;
    Match row;
};

// A greyscale portrait at (8, 14) with its name label to the right, shown on the rows given in its
// position; the palette flashes on the rows that bring it in and take it out.
struct PortraitPair {
    std::uint16_t position;
    Match rows;
    gfx::ImageId portrait;
    gfx::ImageId label;
    std::uint16_t labelX;
    std::uint16_t labelY;
    Match flashRows;
};

constexpr std::uint16_t PairPortraitX = 8;
constexpr std::uint16_t PairPortraitY = 14;

// The first and second halves of each 16-row stretch.
constexpr Match EvenBeats = between(0, 7) | between(16, 23) | between(32, 39) | between(48, 55);
constexpr Match OddBeats = between(8, 15) | between(24, 31) | between(40, 47) | between(56, 63);

// The cycle IMG_23, IMG_21, IMG_20, IMG_26, IMG_24, IMG_27, IMG_28 twice, then IMG_20 and IMG_26.
constexpr PictureLine CycleSlots[] = {
    {Any, between(0, 3), IMG_23, 73, 14},   {Any, between(4, 7), IMG_21, 73, 14},
    {Any, between(8, 11), IMG_20, 73, 14},  {Any, between(12, 15), IMG_26, 73, 14},
    {Any, between(16, 19), IMG_24, 73, 14}, {Any, between(20, 23), IMG_27, 73, 14},
    {Any, between(24, 27), IMG_28, 73, 14}, {Any, between(28, 31), IMG_23, 73, 14},
    {Any, between(32, 35), IMG_21, 73, 14}, {Any, between(36, 39), IMG_20, 73, 14},
    {Any, between(40, 43), IMG_26, 73, 14}, {Any, between(44, 47), IMG_24, 73, 14},
    {Any, between(48, 51), IMG_27, 73, 14}, {Any, between(52, 55), IMG_28, 73, 14},
    {Any, between(56, 59), IMG_20, 73, 14}, {Any, atLeast(60), IMG_26, 73, 14},
};

// Four tests, in this order; at most one holds in a frame.
constexpr FlashLine AccentFlashes[] = {
    {is(5, 6), is(4, 12)},
    {is(8, 9), is(4, 12)},
    {is(7), is(0)},
    {is(6, 9), is(48, 56, 60)},
};

// In the order the routine works through them: positions 10 to 13, first pair then second.
constexpr PortraitPair PortraitPairs[] = {
    {10, between(0, 23), IMG_23, IMG_13, 192, 13, is(0, 24)},
    {10, between(32, 59), IMG_21, IMG_16, 195, 13, is(32, 60)},
    {11, between(0, 23), IMG_20, IMG_15, 186, 13, is(0, 24)},
    {11, between(32, 55), IMG_26, IMG_10, 213, 13, is(32, 56, 60)},
    {12, between(0, 23), IMG_24, IMG_14, 193, 13, is(0, 24)},
    {12, between(32, 59), IMG_27, IMG_11, 190, 13, is(32, 60)},
    {13, between(0, 23), IMG_28, IMG_12, 189, 13, is(0, 24)},
};

// The five portrait lines first, then the five overlay lines, so that an overlay always lies over
// the portrait of the same frame.
constexpr PictureLine PortraitOverlays[] = {
    {is(13), between(48, 51), IMG_23, 73, 14},
    {is(13), between(52, 55), IMG_21, 73, 14},
    {is(13), between(56, 59), IMG_20, 73, 14},
    {is(13), atLeast(60), IMG_24, 73, 14},
    {is(14), between(0, 31), IMG_27, 73, 14},
    {is(13), between(50, 51), IMG_19, 152, 58},
    {is(13), between(54, 55), IMG_17, 82, 31},
    {is(13), between(58, 59), IMG_17, 82, 31},
    {is(13), atLeast(62), IMG_19, 152, 55},
    {is(14), between(2, 31), IMG_19, 150, 25},
};

// After the beat rows up to 48, four separate tests.
constexpr FlashLine BreakFlashes[] = {
    {Any, is(50)},
    {Any, is(54)},
    {Any, is(56)},
    {Any, is(60)},
};

constexpr PictureLine AlternatingPortrait[] = {
    {Any, EvenBeats, IMG_00, 100, 36},
    {Any, OddBeats, IMG_01, 100, 36},
};

constexpr PictureLine SwappingPair[] = {
    {Any, EvenBeats, IMG_00, 29, 36},
    {Any, EvenBeats, IMG_01, 171, 36},
    {Any, OddBeats, IMG_00, 171, 36},
    {Any, OddBeats, IMG_01, 29, 36},
};

void drawPicture(gfx::ImageId image, std::uint16_t x, std::uint16_t y) { gfx::drawImage(image, x, y, 0); }

void drawMatching(std::span<const PictureLine> lines, sound::SongTime now) {
    for (const PictureLine& line : lines)
        if (clockMeets(line.position, line.row, now)) drawPicture(line.image, line.x, line.y);
}

void flashMatching(std::span<const FlashLine> lines, sound::SongTime now, gfx::Flashes& flashes) {
    for (const FlashLine& line : lines)
        if (clockMeets(line.position, line.row, now)) gfx::flash(flashes);
}

// Compared with the row in order; at most one equals it.
void flashOnBeatRows(std::size_t beats, sound::SongTime now, gfx::Flashes& flashes) {
    for (std::size_t i = 0; i < beats; ++i)
        if (now.row == BeatRows[i]) gfx::flash(flashes);
}

} // namespace

void cyclePortraits(sound::SongTime now) { drawMatching(CycleSlots, now); }

void flashOnAccents(sound::SongTime now, gfx::Flashes& flashes) { flashMatching(AccentFlashes, now, flashes); }

void showPortraitPairs(sound::SongTime now, gfx::Flashes& flashes) {
    for (const PortraitPair& pair : PortraitPairs) {
        if (now.position != pair.position) continue;
        if (pair.rows.holds(now.row)) {
            drawPicture(pair.portrait, PairPortraitX, PairPortraitY);
            drawPicture(pair.label, pair.labelX, pair.labelY);
        }
        if (pair.flashRows.holds(now.row)) gfx::flash(flashes);
    }
}

void showPortraitOverlays(sound::SongTime now) { drawMatching(PortraitOverlays, now); }

void flashEveryEighthRow(sound::SongTime now, gfx::Flashes& flashes) { flashOnBeatRows(BeatRows.size(), now, flashes); }

void flashOnBreakRows(sound::SongTime now, gfx::Flashes& flashes) {
    flashOnBeatRows(7, now, flashes);
    flashMatching(BreakFlashes, now, flashes);
}

void alternatePortrait(sound::SongTime now) { drawMatching(AlternatingPortrait, now); }

void swapPortraitPair(sound::SongTime now) { drawMatching(SwappingPair, now); }

} // namespace show
