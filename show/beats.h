// The beat routines: each turns the song time polled in this frame into the portraits, labels and
// overlays it draws into BackBuffer and the white flashes it makes, through the run's Flashes.
// They keep no state.
#pragma once

#include "gfx/flashes.h"
#include "sound/song_clock.h"

#include <array>
#include <cstdint>

namespace show {

// The first row of each 8-row beat of a 64-row pattern.
inline constexpr std::array<std::uint8_t, 8> BeatRows{0, 8, 16, 24, 32, 40, 48, 56};

// Scene 10: one greyscale portrait at (73, 14) per four-row slot.
void cyclePortraits(sound::SongTime now);
// Scene 10: flashes on the accent rows of positions 5 to 9.
void flashOnAccents(sound::SongTime now, gfx::Flashes& flashes);
// Scene 11: a portrait at (8, 14) with its name label, a flash as each pair comes and goes.
void showPortraitPairs(sound::SongTime now, gfx::Flashes& flashes);
// Scene 12: a portrait at (73, 14) with the emblem and the icon laid over it.
void showPortraitOverlays(sound::SongTime now);
// Scenes 15 to 17: a flash on the first row of every beat.
void flashEveryEighthRow(sound::SongTime now, gfx::Flashes& flashes);
// Scene 15 in position 17: the beat rows up to 48, then the break rows 50, 54, 56 and 60.
void flashOnBreakRows(sound::SongTime now, gfx::Flashes& flashes);
// Scene 16: the colour portraits IMG_00 and IMG_01 by turns at (100, 36), eight rows each.
void alternatePortrait(sound::SongTime now);
// Scene 17: IMG_00 and IMG_01 side by side, changing sides every eight rows.
void swapPortraitPair(sound::SongTime now);

} // namespace show
