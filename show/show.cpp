// Start-up and shutdown around the timeline, the end of each frame with its Esc test, and the
// main sequence that maps how the show ended to the program's exit code.
#include "show/show.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/random.h"
#include "platform/exit_codes.h"
#include "platform/keyboard.h"
#include "platform/monotonic_clock.h"
#include "platform/signals.h"
#include "platform/time_of_day.h"
#include "setup/setup.h"
#include "show/flash_notice.h"
#include "sound/kit.h"
#include "sound/music.h"

namespace show {

namespace {

// 0 at the show's end and on Esc, 128 + the signal on SIGINT or SIGTERM.
int exitCodeFor(const ShowEnding& ending) {
    return ending.how == ShowEnd::Signal ? platform::exitCodeForSignal(ending.signal) : platform::ExitShowEnded;
}

} // namespace

StartOutcome startUp(const StartOptions& options) {
    // Before the setup dialog: a host may change it while the dialog runs (the page's choice).
    setGentleFlashes(options.gentle);
    if (options.setupAgain && !options.settings) setup::runSoundSetup();
    else if (!options.settings) setup::ensureSoundConfig();
    const std::uint32_t seed = platform::timeOfDaySeed();
    gfx::seedRandom(seed);
    if (!gfx::setGraphicsMode()) return {false};
    // The 203 exit of a failed BackBuffer allocation closes the kit first.
    gfx::setHeapOverflowCleanup(sound::closeSoundKit);
    // Every file is read and the kit started before the notice, so that a start which cannot play
    // ends on its line at once rather than after the notice.
    const char* file = nullptr;
    if (const std::uint16_t code = sound::loadMusic({options.moduleName, options.settings, gfx::allocBackBuffer}, &file))
        return {true, code, {}, file};
    if (options.notice) {
        // Esc or a signal on the notice ends the show before the music has started.
        const NoticeAnswer answer = showFlashNotice(gentleFlashes());
        if (answer.left.how != ShowEnd::Playing) {
            if (const std::uint16_t code = shutDown()) return {true, code};
            return {true, 0, answer.left};
        }
        setGentleFlashes(answer.gentle);
    }
    if (const std::uint16_t code = sound::playLoadedMusic()) return {true, code};
    if (options.observer) setFrameObserver(options.observer, options.observerUser);
    if (options.player) startPlayer(*options.player, seed, platform::monotonicNs());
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
    if (platform::escPressed()) return {ShowEnd::Esc};
    if (const int signal = platform::pendingSignal()) return {ShowEnd::Signal, signal};
    return afterFrame();
}

ShowEnding playShow() {
    ShowEnding ending{ShowEnd::Seek};
    if (!seekPending()) ending = runTimeline();
    while (ending.how == ShowEnd::Seek) {
        if (const std::uint16_t code = rebuildForSeek()) sound::soundErrorExit(code);
        ending = runTimeline();
    }
    return ending;
}

int mainSequence(const StartOptions& options) {
    platform::installSignalHandlers();
    const StartOutcome started = startUp(options);
    if (!started.screen) return platform::ExitNoScreen;
    if (started.left.how != ShowEnd::Playing) return exitCodeFor(started.left);
    if (started.soundCode) sound::soundErrorExitAtStart(started.soundCode, started.soundFile);
    const ShowEnding ending = playShow();
    if (const std::uint16_t code = shutDown()) sound::soundErrorExit(code);
    return exitCodeFor(ending);
}

void resetShow() {
    resetPlayer();
    resetTimeline();
    gfx::resetPalette();
}

} // namespace show
