// The output watch: whether the output has begun to play and since when it has been waited for,
// the frames handed as last seen, and for how long that count has not moved, kept in the kit's
// OutputWatch.
#include "sound/output_watch.h"

#include "platform/audio.h"
#include "platform/monotonic_clock.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/kit_state.h"

namespace sound {
namespace {

// An output that has been playing and then asks for nothing this long has stopped. Outputs wait
// a while before they first play steadily (a sound server resuming a sink took 1.2 s between the
// first and second pull), so the watch starts only after a few pulls; looks further apart than
// the gap say the main loop itself was held up, and start the watch again.
constexpr std::uint64_t OutputStallNs = 2'000'000'000;
constexpr std::uint64_t LookGapNs = 100'000'000;
constexpr std::uint64_t SteadyPulls = 8;
// Time before the output plays is not a stall: a browser's new audio context took up to 2 s to
// run, having taken its first pulls at once. One that has not played after this long never will
// (no device behind it, a browser that refuses sound).
constexpr std::uint64_t OutputStartNs = 5'000'000'000;

// From here on a silent sink asks for the song at the same pace on the platform clock, so the
// player and the clock go on and the show reaches its end, as with No Sound; the user is told.
void goOnSilently(Kit& kit, const OutputProgress& progress, platform::SilenceCause cause) {
    kit.watch.watching = false;
    platform::closeAudio();
    platform::AudioFormat obtained{};
    // A silent output that cannot be had (no thread for it under a limit) would freeze the clock
    // and the show with it: that ends the program on the device's failure instead.
    if (!platform::openAudio(platform::AudioSink::Silent, progress.format, serviceDevice, &kit.timer, obtained))
        soundErrorExit(ErrorHardwareFailure);
    replaceSpeakerOutput(kit.clock, obtained, SteadyPulls); // the silent output is watched from its first pull
    platform::startAudio();
    platform::reportSilence(cause);
}

} // namespace

void watchOutput(Kit& kit) {
    OutputWatch& watch = kit.watch;
    if (!stageMarked(StageTimerDrivesDevice)) {
        watch.watching = false;
        return;
    }
    const std::uint64_t now = platform::monotonicNs();
    const OutputProgress progress = outputProgress(kit.clock);
    if (platform::audioLost()) {
        // The default output again, where one is there to open; else the silent one, and a line.
        platform::closeAudio();
        platform::AudioFormat obtained{};
        if (platform::openAudio(platform::AudioSink::Host, progress.format, serviceDevice, &kit.timer, obtained)) {
            replaceSpeakerOutput(kit.clock, obtained, 0);
            platform::startAudio();
            watch.watching = false;
        } else {
            goOnSilently(kit, progress, platform::SilenceCause::Stopped);
        }
        return;
    }
    const bool heldUp = now - watch.lastLookNs > LookGapNs;
    watch.lastLookNs = now;
    if (!watch.watching) watch.waitingSinceNs = now;
    if (!platform::audioStarted()) {
        watch.watching = true;
        if (heldUp) watch.waitingSinceNs = now;
        watch.unchangedSinceNs = now;
        if (now - watch.waitingSinceNs >= OutputStartNs) goOnSilently(kit, progress, platform::SilenceCause::NeverStarted);
        return;
    }
    if (!watch.watching || heldUp || progress.pulls < SteadyPulls || progress.handedFrames != watch.watchedHanded) {
        watch.watching = true;
        watch.watchedHanded = progress.handedFrames;
        watch.unchangedSinceNs = now;
        return;
    }
    if (now - watch.unchangedSinceNs < OutputStallNs) return;
    goOnSilently(kit, progress, platform::SilenceCause::Stopped);
}

} // namespace sound
