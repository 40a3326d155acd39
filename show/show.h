// The program's main sequence: start-up, the scene timeline in the frame loop, shutdown. The
// show's procedures answer how they ended; mainSequence makes the exit code of it.
#pragma once

#include "show/player.h"
#include "show/timeline.h"

#include <cstdint>

namespace sound {
struct SoundSettings;
}

namespace show {

// What a start-up may differ in. The program takes the defaults but for the flash notice (and the
// gentle show when asked for); the capture tool and the tests give a module of their own, settings
// instead of MIDAS.CFG (no configuration check, no setup dialog) and an observer of every frame.
struct StartOptions {
    const char* moduleName = "vartelio.s3m";
    const sound::SoundSettings* settings = nullptr;
    FrameObserver observer = nullptr;
    void* observerUser = nullptr;
    bool setupAgain = false; // the setup dialog runs although MIDAS.CFG exists
    bool gentle = false;     // flashes softened and thinned (setGentleFlashes)
    bool notice = false;     // the flash notice in mode 13h before the music starts
    // The player around the show (pause, seeks, volume, the bar); none: the show alone, as the
    // capture tool and most tests run it.
    const PlayerOptions* player = nullptr;
};

// The configuration check (and on a first run the setup dialog), the random seed, mode 13h, the
// music with BackBuffer taken between the kit's start and the module's load.
struct StartOutcome {
    bool screen = true;          // false, with nothing started, when mode 13h has no screen to show it on
    std::uint16_t soundCode = 0; // the sound kit's code when the music could not be started, the
                                 // kit's started stages left for the close of the sound error exit
    ShowEnding left{};           // Esc or a signal on the flash notice, mode 13h set again to text
    const char* soundFile = nullptr; // the file that failing step read (MIDAS.CFG or the module), or none
    constexpr bool started() const { return screen && soundCode == 0 && left.how == ShowEnd::Playing; }
};
StartOutcome startUp(const StartOptions& options = {});
// The music stopped, BackBuffer given back, text mode. Answers the sound kit's code when the
// module could not be stopped or freed; 0 when all went.
std::uint16_t shutDown();

// The last two steps of every frame: the present, then Esc (or SIGINT/SIGTERM), which ends the
// show at once.
ShowEnding endFrame();

// runTimeline, and again after each seek from its rebuild (with --start's moment before the
// first frame): how the show ended.
ShowEnding playShow();

// The signal handlers, startUp, playShow, shutDown; answers the exit code: 0 at the show's
// end and on Esc (on the flash notice too), 128 + the signal on SIGINT or SIGTERM, 1 when there
// is no screen. A sound error ends the program through the sound error exit.
int mainSequence(const StartOptions& options = {});

// Every module-level state of the show and its graphics back to its start (tests and tools that
// run the show more than once in one process).
void resetShow();

} // namespace show
