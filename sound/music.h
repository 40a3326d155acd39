// The show's side of the music: start the module at start-up, poll its song clock once a frame,
// stop it at shutdown. Every failure on the way ends the program through the sound error exit.
#pragma once

#include <cstdint>

namespace sound {

// The row that started last, as heard: (0, 0) until the song's first row has started.
struct MusicClockState {
    std::uint16_t position;
    std::uint16_t row;
};
extern MusicClockState MusicClock;

// Defaults, "midas.cfg", the kit, BackBuffer, "vartelio.s3m" from position 0, row 0.
void startMusic();
// MusicClock becomes the position and row of the player's last heard row start.
void pollMusicClock();
// Stops and frees the module and closes the kit.
void stopMusic();

// MusicClock back to (0, 0) and no module held (tests); the show's own module and settings file.
void resetMusic();

struct SoundSettings;

// For the capture tool, which records the show with a module it is given and needs no MIDAS.CFG:
// startMusic then loads `moduleName` instead of "vartelio.s3m" and, when `settings` is not null,
// takes them as SoundConfig instead of reading "midas.cfg".
void setMusicSource(const char* moduleName, const SoundSettings* settings);

} // namespace sound
