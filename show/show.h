// The program's main sequence: start-up, the scene timeline in the frame loop, shutdown.
#pragma once

namespace show {

void startUp();
void shutDown();

// Is Esc down at this moment? Asked once per frame, after the present.
bool escPressed();

// The last two steps of every frame: the present, then Esc (or SIGINT/SIGTERM), which ends the
// program at once through shutDown.
void endFrame();

// Module set-up, startUp, runTimeline, shutDown, exit code 0.
[[noreturn]] void mainSequence();

} // namespace show
