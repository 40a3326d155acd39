// The show as a player: pause, chapters, exact seeking, the volume and the bar, around the show.
// The show itself still reads only Esc; the viewer's commands come from the platform's queue
// (platform/player.h) and are taken here between frames. A seek runs the show and its music
// again from the start in virtual time, with this run's seed, presenting nothing, and goes on
// live from the moment asked for: every frame and sample after it are those of a run that was
// never interrupted.
#pragma once

#include "show/timeline.h"
#include "sound/song_clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace show {

// A moment of the show as a viewer names it: seconds from the start ("83.5", "1:23.5"), a song
// time, position and row ("12:32", told from m:ss by its row of two digits below 64 after a
// position below 100), or the start of a scene ("scene:4").
struct When {
    enum class Kind : std::uint8_t { Seconds, SongTime, Scene };
    Kind kind = Kind::Seconds;
    std::uint64_t ns = 0;     // Seconds
    sound::SongTime song{};   // SongTime
    int scene = 1;            // Scene, 1..18
};
// Nothing for words that name no moment.
std::optional<When> parseWhen(std::string_view text);
// m:ss of a time, as the bar shows it.
std::string minutesSeconds(std::uint64_t ns);

// How the player runs: with the original's keys (Esc alone), from a moment, at a volume.
struct PlayerOptions {
    bool originalKeys = false;
    std::optional<When> start;
    int volume = 100;
    bool muted = false;
    // Told when the viewer changes the volume, to keep it for the next run.
    void (*keepVolume)(int volume, bool muted) = nullptr;
};

// The run's seed and the moment its music started, taken by startUp; the player starts here.
void startPlayer(const PlayerOptions& options, std::uint32_t seed, std::uint64_t originNs);
// After every frame's present and Esc test: the commands waiting, a pause, the bar. Answers
// Playing, or Seek (runTimeline returns it), or how a pause ended the show.
ShowEnding afterFrame();
// The timeline tells the player of each scene's start (before its entry steps) and of each
// frame's poll, where a rebuild may reach its moment.
void sceneStarting(int scene);
void framePolled(sound::SongTime now);
// A seek asked for: the show, the music and the screen back to their start, virtual time on;
// runTimeline then runs the show again up to the moment and on live. Answers the sound kit's code
// when the music could not be started again.
std::uint16_t rebuildForSeek();
// The first seek, to --start's moment, before the first frame; false when none was asked.
bool seekPending();

// What the player shows and does, for tests and the page.
struct PlayerView {
    bool paused = false;
    bool rebuilding = false;
    int volume = 100;
    bool muted = false;
    std::uint64_t elapsedNs = 0;
    std::uint64_t lengthNs = 0;
};
PlayerView playerView();

// Back to no player (the original's rule, nothing asked).
void resetPlayer();

} // namespace show
