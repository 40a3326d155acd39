// The scene timeline: the prologue and the 18 scenes in order, each run in the frame loop from its
// entry actions to the frame whose polled MusicClock meets its end condition.
#pragma once

#include "sound/song_clock.h"

#include <cstdint>
#include <span>

namespace show {

inline constexpr int SceneCount = 18;

// How the frame loop ended; with a signal, which.
enum class ShowEnd : std::uint8_t {
    Playing,   // not yet: the frame loop goes on
    LastScene, // the frame that meets scene 18's end condition
    Esc,       // the frame whose Esc test found it down
    Signal,    // the frame after which SIGINT or SIGTERM was pending
    Stopped,   // the frame in which stopTimeline was asked for
    Seek,      // the frame after which the viewer asked for another moment (show/player.h)
};
struct ShowEnding {
    ShowEnd how = ShowEnd::Playing;
    int signal = 0;
};

// Runs scenes 1 to 18; returns after the frame that meets scene 18's end condition, after the
// frame whose Esc test (or signal test) ends the show, or after the frame in which stopTimeline
// was asked for.
ShowEnding runTimeline();

// Asks the frame loop to return after the frame in progress, whichever scene it is in: for a
// recording that ends at a bound of its own. The show itself never asks.
void stopTimeline();

// The scene being run: 0 before the first, then 1 to 18 (18 stays after the timeline returns).
int currentScene();

// A scene as the tests, the tools and the benchmarks read the table: its number, what it shows,
// the song time after whose frame it gives way (`endAnyRow`: at any row of that position), and a
// moment at which its picture stands at full strength (the end of a fade-in, the start of a
// fade-out, a few rows after a flash has decayed).
struct SceneView {
    int number;
    const char* label;
    sound::SongTime end;
    bool endAnyRow;
    sound::SongTime showcase;
};
std::span<const SceneView> scenes();

// The body of scene `number` once, as a frame whose poll gave `now` runs it (no fade cadence, no
// present): for benchmarks and tests of single frames.
void runSceneBody(int number, sound::SongTime now);

// Told twice in every frame which scene it belongs to and the song time the frame decides by:
// right after the poll, and right after its present and Esc test (the screen then shows the
// frame). For tests and the capture tool.
enum class FramePhase : std::uint8_t { Polled, Presented };
using FrameObserver = void (*)(void* user, int scene, FramePhase phase, sound::SongTime now);
void setFrameObserver(FrameObserver observer, void* user);
// While the observer is told of a frame Presented: whether that frame is its scene's last, the
// scene's end heard in it or a stop asked for by then (the frame loop returns after it).
bool presentedFrameIsLast();

// The gentle show: every flash the scenes and the beat routines make is softened and thinned
// (gfx/flashes.h); the pictures and the timing are those of the show. Off after a reset.
void setGentleFlashes(bool gentle);
bool gentleFlashes();

// FrameCounter 0, no scene yet, no observer, no stop asked for, full flashes.
void resetTimeline();
// The timeline as at the show's start, for running it again (a seek): FrameCounter 0, no scene
// yet, the flashes as this run makes them with nothing remembered; the observer stays.
void restartTimeline();

} // namespace show
