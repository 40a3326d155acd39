// The program's main sequence: start-up, the scene timeline in the frame loop, shutdown.
#pragma once

#include "show/timeline.h"

namespace sound {
struct SoundSettings;
}

namespace show {

// What a start-up may differ in. The program takes the defaults; the capture tool and the tests
// give a module of their own, settings instead of MIDAS.CFG (no configuration check, no setup
// dialog) and an observer of every frame.
struct StartOptions {
    const char* moduleName = "vartelio.s3m";
    const sound::SoundSettings* settings = nullptr;
    FrameObserver observer = nullptr;
    void* observerUser = nullptr;
};

// The configuration check (and on a first run the setup dialog), the random seed, mode 13h, the
// music with BackBuffer taken between the kit's start and the module's load. False, with nothing
// started, when mode 13h has no screen to show it on.
bool startUp(const StartOptions& options = {});
void shutDown();

// Is Esc down at this moment? Asked once per frame, after the present.
bool escPressed();

// The last two steps of every frame: the present, then Esc (or SIGINT/SIGTERM), which ends the
// program at once through shutDown.
void endFrame();

// Module set-up, startUp, runTimeline, shutDown, exit code 0.
[[noreturn]] void mainSequence();

// Every module-level state of the show, its graphics and its music back to its start (tests and
// tools that run the show more than once in one process).
void resetShow();

} // namespace show
