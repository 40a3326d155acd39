// The sound kit's state as one object, in the manner of a player library's context: made by
// startSoundKit, ended by closeSoundKit, and reached by the kit's files only. Each field names the
// context that touches it: the main loop, or the device's pull (the kit's timer).
#pragma once

#include "sound/player.h"
#include "sound/song_clock.h"
#include "sound/timer.h"

#include <cstdint>

namespace sound {

// The watch over the output (output_watch.h). Main loop only.
struct OutputWatch {
    bool watching = false;
    std::uint64_t waitingSinceNs = 0;   // since when the output has been waited for to play
    std::uint64_t watchedHanded = 0;    // the frames handed as last seen
    std::uint64_t unchangedSinceNs = 0; // since when that count has not moved
    std::uint64_t lastLookNs = 0;       // when the watch last looked
};

// The show's road through the kit (music.h). Main loop only.
struct MusicRoad {
    Module* module = nullptr;          // from startMusic to stopMusic
    PlayerInfo* polledInfo = nullptr;  // the record the last poll was handed
    std::uint32_t polledUpTo = 0;      // the row start the last poll heard, by sequence number
    // The row start a reader took last and its place in the song's course: rows the notes no
    // longer hold follow from it.
    std::uint32_t takenSequence = 0;
    SongPlace takenPlace{};
};

struct Kit {
    // Main loop: which stages are marked (one bit each), the device chosen, the player
    // playModule made current.
    std::uint16_t marks = 0;
    int device = -1;
    const ModulePlayer* player = nullptr;
    // The device's pull and the main loop, under the platform's audio lock.
    Timer timer;
    // The device's pull writes, the main loop reads, each half under its own lock.
    SongClock clock;
    // The device's pull while the tick routine is registered, the main loop otherwise.
    PlayerState playerState;
    // Main loop.
    OutputWatch watch;
    MusicRoad road;
};

// The kit startSoundKit made, until closeSoundKit ends it; nullptr outside.
Kit* runningKit();

} // namespace sound
