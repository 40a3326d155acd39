// The scene timeline: the prologue and the 18 scenes in order, each run in the frame loop from its
// entry actions to the frame whose polled MusicClock meets its end condition.
#pragma once

#include <cstdint>

namespace show {

// Frames since the last fade step of the current scene's fade cadence.
extern std::uint8_t FrameCounter;

inline constexpr int SceneCount = 18;

// Runs scenes 1 to 18; returns after the frame that meets scene 18's end condition. Esc ends the
// program from inside the frame loop.
void runTimeline();

// The scene being run: 0 before the first, then 1 to 18 (18 stays after the timeline returns).
int currentScene();

// Told twice in every frame which scene it belongs to: right after the poll (MusicClock then holds
// the values the frame decides by) and right after its present and Esc test (the screen then shows
// the frame). For tests and the capture tool.
enum class FramePhase : std::uint8_t { Polled, Presented };
using FrameObserver = void (*)(void* user, int scene, FramePhase phase);
void setFrameObserver(FrameObserver observer, void* user);

// FrameCounter 0, no scene yet, no observer.
void resetTimeline();

} // namespace show
