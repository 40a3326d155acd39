// The output watch: the frames handed as last seen, and for how long that count has not moved,
// kept in the kit's OutputWatch.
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

} // namespace

void watchOutput(Kit& kit) {
    OutputWatch& w = kit.watch;
    if (!stageMarked(StageTimerDrivesDevice)) {
        w.watching = false;
        return;
    }
    const std::uint64_t now = platform::monotonicNs();
    const OutputProgress progress = outputProgress(kit.clock);
    const bool heldUp = now - w.lastLookNs > LookGapNs;
    w.lastLookNs = now;
    if (!w.watching || heldUp || progress.pulls < SteadyPulls || progress.handedFrames != w.watchedHanded) {
        w.watching = true;
        w.watchedHanded = progress.handedFrames;
        w.unchangedSinceNs = now;
        return;
    }
    if (now - w.unchangedSinceNs < OutputStallNs) return;

    // The output went away (or hangs): from here on a silent sink asks for the song at the same
    // pace on the platform clock, so the player and the clock go on and the show reaches its end.
    w.watching = false;
    platform::closeAudio();
    platform::AudioFormat obtained{};
    // A silent output that cannot be had (no thread for it under a limit) would freeze the clock
    // and the show with it: that ends the program on the device's failure instead.
    if (!platform::openAudio(platform::AudioSink::Silent, progress.format, serviceDevice, &kit.timer, obtained))
        soundErrorExit(ErrorHardwareFailure);
    replaceSpeakerOutput(kit.clock, obtained, SteadyPulls); // the silent output is watched from its first pull
    platform::startAudio();
}

} // namespace sound
