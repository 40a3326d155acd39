// When rows of a module first start, in the song's own time, for a bar that marks moments of the
// show before they have been played: read from one pass of the song in a libxmp player of its own
// (mixed at the lowest rate into a scratch buffer, nothing played), the kit's player untouched.
#pragma once

#include "sound/song_clock.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sound {

// A row asked for: `at`, or with `anyRow` the first row of `at`'s position to be played.
struct RowQuery {
    SongTime at;
    bool anyRow = false;
};

// The time, from the song's start, at which each asked row first starts (the kit's first ticks of
// silence before the first row included), in nanoseconds; -1 for a row the song never reaches in
// one pass. Empty when the module cannot be read.
std::vector<std::int64_t> firstRowStartsNs(const char* moduleName, std::span<const RowQuery> rows);

} // namespace sound
