// Start-up and shutdown around the timeline, and the end of each frame with its Esc test.
#include "show/show.h"

#include "gfx/frame.h"
#include "gfx/random.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "show/timeline.h"
#include "sound/music.h"
#include "sound/setup.h"

#include <cstdlib>

namespace show {

void startUp() {
    sound::ensureSoundConfig();
    gfx::seedRandom(platform::timeOfDaySeed());
    gfx::setGraphicsMode();
    sound::startMusic();
}

void shutDown() {
    sound::stopMusic();
    gfx::freeBackBuffer();
    gfx::setTextMode();
}

bool escPressed() { return platform::escDown(); }

void endFrame() {
    gfx::presentFrame();
    if (escPressed()) {
        shutDown();
        std::exit(0);
    }
    if (const int signal = platform::pendingSignal()) {
        shutDown();
        std::exit(128 + signal);
    }
}

void mainSequence() {
    platform::installSignalHandlers();
    startUp();
    runTimeline();
    shutDown();
    std::exit(0);
}

} // namespace show
