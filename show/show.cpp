// Start-up and shutdown around the timeline, the end of each frame with its Esc test, and the
// main sequence that maps how the show ended to the program's exit code.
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

namespace show {

StartOutcome startUp(const StartOptions& options) {
    if (options.setupAgain && !options.settings) setup::runSoundSetup();
    else if (!options.settings) setup::ensureSoundConfig();
    gfx::seedRandom(platform::timeOfDaySeed());
    if (!gfx::setGraphicsMode()) return {false};
    // The 203 exit of a failed BackBuffer allocation closes the kit first.
    gfx::setHeapOverflowCleanup(sound::closeSoundKit);
    if (const std::uint16_t code = sound::openMusic({options.moduleName, options.settings, gfx::allocBackBuffer}))
        return {true, code};
    if (options.observer) setFrameObserver(options.observer, options.observerUser);
    return {};
}

std::uint16_t shutDown() {
    const std::uint16_t code = sound::closeMusic();
    gfx::freeBackBuffer();
    gfx::setTextMode();
    return code;
}

ShowEnding endFrame() {
    gfx::presentFrame();
    if (platform::escDown()) return {ShowEnd::Esc};
    if (const int signal = platform::pendingSignal()) return {ShowEnd::Signal, signal};
    return {ShowEnd::Playing};
}

int mainSequence(const StartOptions& options) {
    platform::installSignalHandlers();
    const StartOutcome started = startUp(options);
    if (!started.screen) return platform::ExitNoScreen;
    if (started.soundCode) sound::soundErrorExit(started.soundCode);
    const ShowEnding ending = runTimeline();
    if (const std::uint16_t code = shutDown()) sound::soundErrorExit(code);
    return ending.how == ShowEnd::Signal ? platform::exitCodeForSignal(ending.signal) : platform::ExitShowEnded;
}

void resetShow() {
    resetTimeline();
    gfx::resetPalette();
}

} // namespace show
