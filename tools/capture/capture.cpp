// One capture run. The show runs unchanged on the headless platform, through the program's own
// start-up: every retrace wait advances virtual time by one period, the sound kit renders the music
// up to that moment, and the retrace observer here turns the screen of that moment into the output
// frames that fall before the next retrace. Audio and frames share the one virtual clock, so they
// line up to the sample.
#include "tools/capture/capture.h"

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/show.h"
#include "show/timeline.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/errors.h"
#include "sound/music.h"
#include "sound/s3m_check.h"
#include "tools/capture/encoders.h"
#include "tools/capture/frames.h"
#include "tools/capture/picture.h"
#include "tools/capture/progress.h"
#include "tools/capture/sheet.h"
#include "tools/capture/video.h"
#include "tools/capture/wav.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace capture {
namespace {

namespace fs = std::filesystem;

constexpr int SheetColumns = 6;

// Everything one run keeps; reached by the observers through their user pointer.
struct Run {
    const Options* options = nullptr;
    FrameStream frames;
    WavFile wav;
    SheetPicker sheet;
    Progress progress;
    bool failed = false;
    std::string error;
    sound::SongTime polled{0, 0}; // the song time of the frame in progress
};

void fail(Run& run, std::string message) {
    if (!run.failed) run.error = std::move(message);
    run.failed = true;
}

void onRetrace(void* user, const std::uint8_t* pixels, const std::uint8_t* dac) {
    Run& run = *static_cast<Run*>(user);
    const std::uint64_t k = platform::headless::retraceCount();
    emitUntil(run.frames, platform::retraceStartNs(k + 1), pixels, dac);
    drawProgress(run.progress, run.polled.position, run.polled.row, false);
}

void onFrame(void* user, int scene, show::FramePhase phase, sound::SongTime now) {
    Run& run = *static_cast<Run*>(user);
    if (phase == show::FramePhase::Polled) {
        sheetFramePolled(run.sheet, scene);
        run.polled = now;
        return;
    }
    if (run.options->sheet)
        sheetFramePresented(run.sheet, scene, now, platform::videoMemory(), platform::headless::dacTable());
}

// A Sound Blaster 16 at 220h, IRQ 5, DMA 1, mixing 44.1 kHz 16-bit stereo: the headless
// platform's host output is its virtual device, which renders into the pulls the WAV takes.
constexpr sound::SoundSettings CaptureSettings{sound::SoundBlaster, 5, 0x220, 5, 1, AudioRate,
                                               sound::ModeStereo | sound::Mode16Bit};

void onAudio(void* user, const std::uint8_t* frames, std::uint32_t count) {
    Run& run = *static_cast<Run*>(user);
    if (!run.options->audio || run.failed) return;
    std::int16_t samples[2048];
    const std::uint32_t perPull = sizeof samples / sizeof samples[0] / AudioChannels;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(perPull, count - done);
        std::memcpy(samples, frames + std::size_t(done) * AudioChannels * 2, std::size_t(n) * AudioChannels * 2);
        if (!appendWav(run.wav, samples, n)) {
            fail(run, "cannot write the WAV file");
            return;
        }
        done += n;
    }
}

// Before the kit sees the module: a missing or broken file is the capture's error, not a sound
// error exit of the show.
std::string checkModule(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return path + ": no such module file";
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) return path + ": cannot be read";
    if (const std::uint16_t code = sound::checkS3m(bytes))
        return path + ": " + std::string(sound::SoundErrorMessages[code]);
    return {};
}

// Rows from the song's start up to and including the last scene's end.
double songRowsToEnd() {
    const sound::SongTime end = show::scenes().back().end;
    return end.position * 64.0 + end.row + 1;
}

} // namespace

Result runCapture(const Options& options) {
    Result result;
    Run run;
    run.options = &options;
    run.frames.rate = options.rate;
    run.frames.aspect = options.aspect;
    run.frames.scale = options.scale;
    run.sheet.aspect = options.aspect;
    run.progress.enabled = options.progress;
    run.progress.tty = ::isatty(STDERR_FILENO) == 1;
    run.progress.songRows = songRowsToEnd();

    if (std::string problem = checkModule(options.modulePath); !problem.empty()) {
        result.error = problem;
        return result;
    }
    const fs::path out = options.outputDir;
    const fs::path wavPath = out / "vartelio.wav";
    const fs::path mp4Path = out / "vartelio.mp4";
    const fs::path videoOnly = out / "video-only.mp4";
    const fs::path sheetPath = out / "contact-sheet.png";
    std::error_code made;
    const fs::path framesDir = out / "frames";
    fs::create_directories(options.frames ? framesDir : out, made);
    if (made) {
        result.error = "cannot make " + out.string() + ": " + made.message();
        return result;
    }
    if (options.audio && !openWav(run.wav, wavPath.string(), AudioRate, AudioChannels)) {
        result.error = "cannot write " + wavPath.string();
        return result;
    }
    if (options.mp4) {
        if (!ffmpegInstalled()) {
            result.mp4Note = "no MP4: ffmpeg is not installed (Debian package ffmpeg); the frames and the WAV "
                             "are there to make one";
        } else {
            std::signal(SIGPIPE, SIG_IGN);
            const int width = options.aspect ? 320 * options.scale : 320;
            const int height = options.aspect ? 240 * options.scale : 200;
            run.frames.video = startVideoEncoder(width, height, options.aspect, options.rate, videoOnly);
            if (!run.frames.video) result.mp4Note = "no MP4: ffmpeg could not be started";
        }
    }

    // The show's own start-up, with the capture's module and settings instead of MIDAS.CFG.
    // Virtual time stands at 0 until the first retrace, so the first audio frame and the first
    // video frame start together.
    platform::headless::reset();
    platform::headless::setAudioObserver(onAudio, &run);
    show::resetShow();
    show::startUp({options.modulePath.c_str(), &CaptureSettings, onFrame, &run});
    const platform::AudioFormat format = platform::headless::audioState().format;
    if (format.rate != AudioRate || format.channels != AudioChannels || format.bits != 16) {
        show::shutDown();
        show::setFrameObserver(nullptr, nullptr);
        if (run.frames.video) ::pclose(run.frames.video);
        if (options.audio) closeWav(run.wav);
        result.error = "the sound kit did not open 44.1 kHz 16-bit stereo";
        return result;
    }
    if (options.frames) {
        const unsigned cores = std::thread::hardware_concurrency();
        run.frames.encoders = startEncoders({framesDir.string(), options.aspect, options.scale, options.compression,
                                             std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 8u)});
    }
    emitUntil(run.frames, platform::retraceStartNs(1), platform::videoMemory(), platform::headless::dacTable());

    platform::headless::setRetraceObserver(onRetrace, &run);
    show::runTimeline();
    finishSheet(run.sheet);
    flushFrames(run.frames);
    platform::headless::setRetraceObserver(nullptr, nullptr);
    show::setFrameObserver(nullptr, nullptr);

    result.retraces = platform::headless::retraceCount();
    result.showNs = platform::retraceStartNs(result.retraces + 1);
    result.endPosition = sound::MusicClock.position;
    result.endRow = sound::MusicClock.row;
    result.lastScene = show::currentScene();
    show::shutDown();
    drawProgress(run.progress, run.polled.position, run.polled.row, true);

    if (run.frames.encoders) {
        std::string problem;
        if (!finishEncoders(run.frames.encoders, problem)) fail(run, problem);
        run.frames.encoders = nullptr;
    }
    // The device pulls a buffer ahead of what it plays; the WAV ends with the last frame.
    result.outputFrames = run.frames.nextOutput;
    if (options.audio) {
        result.audioFrames = std::min(run.wav.frames, audioFramesAt(result.showNs));
        if (run.wav.frames < result.audioFrames) fail(run, "the sound kit rendered less audio than the show lasted");
        if (!closeWav(run.wav, result.audioFrames)) fail(run, "cannot write " + wavPath.string());
    }
    if (options.sheet && !run.sheet.tiles.empty()) {
        if (!writeRgbPng(sheetPath.string(), composeSheet(run.sheet.tiles, SheetColumns), 6))
            fail(run, "cannot write " + sheetPath.string());
    }
    if (run.frames.video) {
        result.mp4Note = finishMp4(run.frames.video, run.frames.videoBroken, options.audio, videoOnly, wavPath, mp4Path);
        run.frames.video = nullptr;
    }
    result.ok = !run.failed;
    result.error = run.error;
    return result;
}

} // namespace capture
