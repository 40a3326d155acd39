// Runs the show as vartelio-capture does (the same sound settings, so the same frames at the same
// retraces) and watches every retrace: the frame observer says which scene and song time the
// screen belongs to, the retrace observer hands the screen over.
#include "tools/flashes/show_run.h"

#include "platform/display.h"
#include "platform/headless/controls.h"
#include "platform/monotonic_clock.h"
#include "show/show.h"
#include "show/timeline.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/music.h"
#include "sound/s3m_check.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace flashes {
namespace {

// A Sound Blaster 16 at 220h, IRQ 5, DMA 1, 44.1 kHz 16-bit stereo, as the capture plays.
constexpr sound::SoundSettings Settings{sound::SoundBlaster, 5, 0x220, 5, 1, 44100,
                                        sound::ModeStereo | sound::Mode16Bit};

struct Watch {
    Analysis* analysis = nullptr;
    const ShowRun* run = nullptr;
    int scene = 0;
    sound::SongTime song{0, 0};
    // The song's rows: the loop count of the first, and when the last one started.
    bool sawFirstRow = false;
    std::uint16_t firstLoopCount = 0;
    std::uint64_t lastRowNs = 0;
    RunEnd end = RunEnd::ShowEnded;
};

void onRowStart(void* user, const sound::RowNote& note) {
    Watch& watch = *static_cast<Watch*>(user);
    watch.lastRowNs = platform::monotonicNs();
    if (!watch.sawFirstRow) {
        watch.sawFirstRow = true;
        watch.firstLoopCount = note.place.loopCount;
    } else if (note.place.loopCount != watch.firstLoopCount && watch.end == RunEnd::ShowEnded) {
        watch.end = RunEnd::SongCameRound;
    }
}

void stopAs(Watch& watch, RunEnd end) {
    if (watch.end == RunEnd::ShowEnded) watch.end = end;
    show::stopTimeline();
}

void onFrame(void* user, int scene, show::FramePhase phase, sound::SongTime now) {
    if (phase != show::FramePhase::Polled) return;
    Watch& watch = *static_cast<Watch*>(user);
    watch.scene = scene;
    watch.song = now;
}

void onRetrace(void* user, const std::uint8_t* videoMemory, const std::uint8_t* dac) {
    Watch& watch = *static_cast<Watch*>(user);
    const std::uint64_t now = platform::retraceStartNs(platform::headless::retraceCount());
    addScreen(watch.analysis, videoMemory, dac, {now, watch.scene, watch.song});
    if (watch.run->everyScreen) watch.run->everyScreen(watch.run->user, videoMemory, dac);
    if (watch.end == RunEnd::SongCameRound) show::stopTimeline();
    else if (now >= watch.lastRowNs + LongestRowNs) stopAs(watch, RunEnd::SongStopped);
    else if (now >= watch.run->maxNs) stopAs(watch, RunEnd::TimeLimit);
}

} // namespace

bool analyseShow(const ShowRun& run, Report& report, std::string& error, RunEnd* end) {
    // Looked at before it is opened: opening a FIFO waits for a writer, and a folder or a device
    // has no end to read to.
    std::error_code looked;
    const std::filesystem::file_status status = std::filesystem::status(run.modulePath, looked);
    if (looked) {
        error = run.modulePath + ": cannot be read: " + looked.message();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = run.modulePath + ": cannot be read: not a regular file";
        return false;
    }
    std::ifstream in(run.modulePath, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) {
        error = run.modulePath + ": cannot be read";
        return false;
    }
    // The kit would end the program on a module it refuses; say why here instead.
    if (const std::uint16_t code = sound::checkS3m(bytes)) {
        error = run.modulePath + ": not a module the show can play: " + std::string(sound::SoundErrorMessages[code]);
        return false;
    }
    Watch watch{startAnalysis(), &run};
    platform::headless::reset();
    show::resetShow();
    sound::setRowStartObserver(onRowStart, &watch);
    if (!show::startUp({.moduleName = run.modulePath.c_str(), .settings = &Settings, .observer = onFrame,
                        .observerUser = &watch, .gentle = run.gentle})
             .started()) {
        show::setFrameObserver(nullptr, nullptr);
        sound::setRowStartObserver(nullptr);
        show::shutDown();
        show::resetShow();
        finishAnalysis(watch.analysis); // frees it
        error = run.modulePath + ": the sound kit could not play it";
        return false;
    }
    platform::headless::setRetraceObserver(onRetrace, &watch);
    show::runTimeline();
    platform::headless::setRetraceObserver(nullptr, nullptr);
    show::setFrameObserver(nullptr, nullptr);
    sound::setRowStartObserver(nullptr);
    show::shutDown();
    show::resetShow();
    report = finishAnalysis(watch.analysis);
    if (end) *end = watch.end;
    return true;
}

} // namespace flashes
