// Start-up and shutdown around the timeline, and the end of each frame with its Esc test.
#include "show/show.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/random.h"
#include "platform/exit_codes.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/time_of_day.h"
#include "setup/setup.h"
#include "sound/kit.h"
#include "sound/music.h"

#include <cstdlib>

namespace show {

bool startUp(const StartOptions& options) {
    if (!options.settings) setup::ensureSoundConfig();
    gfx::seedRandom(platform::timeOfDaySeed());
    if (!gfx::setGraphicsMode()) return false;
    // The 203 exit of a failed BackBuffer allocation closes the kit first.
    gfx::setHeapOverflowCleanup(sound::closeSoundKit);
    sound::startMusic({options.moduleName, options.settings, gfx::allocBackBuffer});
    if (options.observer) setFrameObserver(options.observer, options.observerUser);
    return true;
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
        std::exit(platform::ExitShowEnded);
    }
    if (const int signal = platform::pendingSignal()) {
        shutDown();
        std::exit(platform::exitCodeForSignal(signal));
    }
}

void mainSequence() {
    platform::installSignalHandlers();
    if (!startUp()) std::exit(platform::ExitNoScreen);
    runTimeline();
    shutDown();
    std::exit(platform::ExitShowEnded);
}

void resetShow() {
    resetTimeline();
    gfx::resetPalette();
    sound::resetMusic();
}

} // namespace show
