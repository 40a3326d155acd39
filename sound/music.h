// The show's side of the music: start the module at start-up, poll its song clock once a frame,
// stop it at shutdown. Every failure on the way ends the program through the sound error exit.
#pragma once

#include "sound/song_clock.h"

#include <cstdint>

namespace sound {

// The row that started last, as heard: (0, 0) until the song's first row has started. Refreshed
// only by pollMusicClock, which also answers it.
extern SongTime MusicClock;

struct SoundSettings;

// What startMusic plays and how it is set up. The show's own start takes the defaults; the capture
// tool and the tests give a module of their own and settings instead of the file's.
struct MusicStart {
    const char* moduleName = "vartelio.s3m";
    const SoundSettings* settings = nullptr; // nullptr: read from the configuration file
    // Run once the kit has started and before the module is loaded: the show takes its frame
    // buffer from the heap here.
    void (*afterKitStart)() = nullptr;
};

// Rows heard, by their row starts' sequence numbers: those after `after`, up to and including
// `upTo`. Empty when `after` has reached `upTo`.
struct HeardRows {
    std::uint32_t after = 0;
    std::uint32_t upTo = 0;
};

// The rows of `later` joined on after those of `earlier` (which runs up to where `later` begins).
constexpr HeardRows joinHeardRows(HeardRows earlier, HeardRows later) {
    return earlier.after < earlier.upTo ? HeardRows{earlier.after, later.upTo} : later;
}

// What one poll heard: the row heard now (MusicClock), and the rows heard since the poll before,
// the last of them the row heard now. One row at most while the show runs at its pace; all that
// went by when the program was held up, however long.
struct SongPoll {
    SongTime now;
    HeardRows heard;
};

// Defaults, the settings, the kit, afterKitStart, the module from position 0, row 0. Answers the
// first failing code, the stages started so far left marked for the close.
std::uint16_t openMusic(const MusicStart& start = {});
// openMusic in its two halves: everything up to the module loaded (each file read, the kit
// started), and then the module started. Whatever can fail on a missing or bad file fails in the
// first, so that a start which cannot play fails before anything is shown; closeMusic closes
// after either.
// `file` (when given) names the file a failing read was of: ConfigFileName or the module; null
// when the failure was not a file's.
std::uint16_t loadMusic(const MusicStart& start = {}, const char** file = nullptr);
std::uint16_t playLoadedMusic();
// Stops and frees the module and closes the kit. Answers the first failing code of the stop, with
// the kit left for the close; a failing step of the close itself ends the program through
// soundCloseFailureExit.
std::uint16_t closeMusic();
// openMusic and closeMusic with every failure ending the program through soundErrorExit.
void startMusic(const MusicStart& start = {});
void stopMusic();
// MusicClock becomes the position and row of the player's last heard row start; answered with
// the rows heard since the last poll.
SongPoll pollMusicClock();
// The song from its start again, on the output the kit has open, as if the kit had just started it:
// the player, the timer's count of frames, the song clock, the music road and the output watch
// all as startMusic leaves them, the output started again (its first pull, before the tick
// routine is registered, is silence as at the kit's start). For a seek, which runs the show again
// from its start in virtual time. Answers the kit's code when the module cannot be played again.
std::uint16_t restartMusic();
// After the output was held (a pause): the speaker is where it was, not moved on by the time held.
void resumeSongClock();
// The sound the speaker has played since the song was started, in nanoseconds: the show's elapsed
// time, which stands still while the output is held.
std::uint64_t songElapsedNs();
// The song once through, in nanoseconds; 0 when the player cannot tell.
std::uint64_t songLengthNs();

// Takes the oldest row out of `rows` into `row`; false when `rows` is empty. Rows are taken in
// order; those the song clock's notes no longer hold follow from the song's course.
bool takeHeardRow(HeardRows& rows, SongTime& row);

} // namespace sound
