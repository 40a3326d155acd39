// The show's side of the music: start the module at start-up, poll its song clock once a frame,
// stop it at shutdown. Every failure on the way ends the program through the sound error exit.
#pragma once

#include "sound/song_clock.h"

#include <span>

namespace sound {

// The row that started last, as heard: (0, 0) until the song's first row has started. Refreshed
// only by pollMusicClock.
extern SongTime MusicClock;

struct SoundSettings;

// What startMusic plays and how it is set up. The show's own start takes the defaults; the capture
// tool and the tests give a module of their own and settings instead of the file's.
struct MusicStart {
    const char* moduleName = "vartelio.s3m";
    const SoundSettings* settings = nullptr; // nullptr: read from "midas.cfg"
    // Run once the kit has started and before the module is loaded: the show takes its frame
    // buffer from the heap here.
    void (*afterKitStart)() = nullptr;
};

// Defaults, the settings, the kit, afterKitStart, the module from position 0, row 0.
void startMusic(const MusicStart& start = {});
// MusicClock becomes the position and row of the player's last heard row start.
void pollMusicClock();
// The rows heard since the poll before the last one, oldest first, the last of them MusicClock;
// empty when no row has started in between. One row at most while the show runs at its pace; all
// that were passed when the program was held up. Refreshed only by pollMusicClock.
std::span<const SongTime> rowsHeardSincePoll();
// Stops and frees the module and closes the kit.
void stopMusic();

// MusicClock back to (0, 0) and no module held (tests).
void resetMusic();

} // namespace sound
