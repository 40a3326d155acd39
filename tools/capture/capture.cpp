// One capture run. The show runs unchanged on the headless platform, through the program's own
// start-up: every retrace wait advances virtual time by one period, the sound kit renders the music
// up to that moment, and the retrace observer here turns the screen of that moment into the output
// frames that fall before the next retrace. Audio and frames share the one virtual clock, so they
// line up to the sample.
//
// The run always ends: with the show, at the sample where the song comes round to its start (the
// kit renders a buffer ahead of the screen, so that row start is known before any frame past it is
// made), at the caller's bound, at the first failed write or at SIGINT/SIGTERM; the files it leaves
// are whole and agree with each other. A module the sound kit refuses ends the run before any
// file is written, with the kit's own line.
#include "tools/capture/capture.h"

#include "gfx/frame.h"
#include "platform/audio.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/show.h"
#include "show/timeline.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/music.h"
#include "sound/s3m_check.h"
#include "tools/capture/encoders.h"
#include "tools/capture/frames.h"
#include "tools/capture/interrupt.h"
#include "tools/capture/output.h"
#include "tools/capture/picture.h"
#include "tools/capture/progress.h"
#include "tools/capture/sheet.h"
#include "tools/capture/video.h"
#include "tools/capture/wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace capture {
namespace {

namespace fs = std::filesystem;

constexpr int SheetColumns = 6;
// zlib's level 2 over the sheet's plain rows: a quarter of the time level 6 with the sub filter
// took, for a file a fifth larger (docs/performance.md has the figures).
constexpr int SheetCompression = 2;
constexpr std::uint64_t NoLimit = UINT64_MAX;
// Far more than any S3M file holds (99 samples of at most 64 KB, patterns of a few KB each).
constexpr off_t LargestModule = 64 << 20;

// Everything one run keeps; reached by the observers through their user pointer.
struct Run {
    const Options* options = nullptr;
    OutputFiles files;
    VideoFiles videoFiles;
    FrameStream frames;
    WavFile wav;
    bool wavOpen = false;
    bool wavFailed = false;
    // What the device pulled at the show's start, before the WAV is opened.
    std::vector<std::int16_t> earlySamples;
    VideoEncoder video;
    SheetPicker sheet;
    Progress progress;
    sound::SongTime polled{0, 0}; // the song time of the frame in progress

    // The output ends before this moment: the caller's bound, or where the song came round.
    std::uint64_t limitNs = NoLimit;
    Ending limitEnding = Ending::MaxSeconds;
    // The frames made so far are those that start before this moment.
    std::uint64_t emittedUntilNs = 0;
    // Once stopped, the timeline has been asked to return and nothing past limitNs is made.
    bool stopped = false;
    Ending ending = Ending::ShowEnded;
    std::string error;
    int signal = 0;

    // The loop count of the song's first row start; a row start with another count is the song
    // coming round.
    bool sawFirstRow = false;
    std::uint16_t firstLoopCount = 0;
    bool cameRound = false;
    sound::SongTime cameRoundTo{0, 0};
    // The last row start: its first sample and its place in the song.
    std::uint64_t lastRowFrame = 0;
    sound::SongTime lastRow{0, 0};
    // The output folder was made by this run.
    bool madeFolder = false;
    // --from: nothing is output before `originNs`, the first retrace at or after the moment asked
    // for; the output's frames and samples are counted from there. Until then the device's
    // samples from frame `heldFrom` on are held (it pulls a buffer ahead of the screen).
    bool begun = true;
    std::uint64_t originNs = 0;
    std::uint64_t audioPulled = 0;
    std::uint64_t heldFrom = 0;
    std::vector<std::int16_t> held;
};

// Whether the moment `when` has come by the retrace at `nowNs`, in scene `scene` whose frame
// decides by `song`.
bool reached(const show::When& when, std::uint64_t nowNs, int scene, sound::SongTime song) {
    switch (when.kind) {
    case show::When::Kind::Seconds: return nowNs >= when.ns;
    case show::When::Kind::Scene: return scene >= when.scene;
    case show::When::Kind::SongTime:
        return song.position > when.song.position || (song.position == when.song.position && song.row >= when.song.row);
    }
    return false;
}

// Output frames are made for the screen at each retrace, up to the next one: they are all the
// frames that start before this moment.
void emit(Run& run, std::uint64_t untilNs, const std::uint8_t* pixels, const std::uint8_t* dac) {
    if (!run.begun) return;
    emitUntil(run.frames, untilNs, pixels, dac);
    run.emittedUntilNs = std::max(run.emittedUntilNs, untilNs);
}

void stop(Run& run, Ending ending, std::string error = {}) {
    if (run.stopped) return;
    run.stopped = true;
    run.ending = ending;
    run.error = std::move(error);
    run.limitNs = std::min(run.limitNs, run.emittedUntilNs);
    show::stopTimeline();
}

// An interrupt or a failed write stops the run where its frames have got to.
void checkRun(Run& run) {
    if (run.stopped) return;
    if (const int signal = interruptSignal()) {
        run.signal = signal;
        stop(run, Ending::Interrupted);
    } else if (run.wavFailed) {
        stop(run, Ending::WriteFailed, "cannot write " + run.files.wav.string() + ": " + run.wav.problem);
    } else if (run.frames.encoders && encodersFailed(run.frames.encoders)) {
        stop(run, Ending::WriteFailed); // the encoders say which file when they finish
    }
}

void appendSamples(Run& run, const std::int16_t* samples, std::uint64_t count);

// --from's moment has come at this retrace: the output begins here, the samples from its moment on.
void begin(Run& run, std::uint64_t nowNs) {
    run.begun = true;
    // The first output frame that starts at or after this retrace; the part begins there.
    std::uint64_t first = 0;
    while (outputFrameStartNs(run.options->rate, first) < nowNs) first += first ? first : 1;
    while (first > 0 && outputFrameStartNs(run.options->rate, first - 1) >= nowNs) --first;
    run.frames.nextOutput = run.frames.firstOutput = first;
    run.originNs = outputFrameStartNs(run.options->rate, first);
    run.emittedUntilNs = run.originNs;
    const std::uint64_t firstSample = audioFramesAt(run.originNs);
    const std::uint64_t heldFrames = run.held.size() / AudioChannels;
    if (firstSample >= run.heldFrom && firstSample - run.heldFrom < heldFrames)
        appendSamples(run, run.held.data() + (firstSample - run.heldFrom) * AudioChannels, heldFrames - (firstSample - run.heldFrom));
    run.held = {};
}

// Before --from's moment: the held samples that fall before this retrace are not needed.
void dropHeldBefore(Run& run, std::uint64_t nowNs) {
    const std::uint64_t first = audioFramesAt(nowNs);
    if (first <= run.heldFrom) return;
    const std::uint64_t drop = std::min<std::uint64_t>(first - run.heldFrom, run.held.size() / AudioChannels);
    run.held.erase(run.held.begin(), run.held.begin() + std::ptrdiff_t(drop * AudioChannels));
    run.heldFrom += drop;
}

void onRetrace(void* user, const std::uint8_t* pixels, const std::uint8_t* dac) {
    Run& run = *static_cast<Run*>(user);
    checkRun(run);
    const std::uint64_t nowNs = platform::retraceStartNs(platform::headless::retraceCount());
    const int scene = show::currentScene();
    if (!run.stopped && run.begun && run.options->to && reached(*run.options->to, nowNs, scene, run.polled))
        stop(run, Ending::MaxSeconds);
    if (!run.begun && !run.stopped) {
        if (reached(*run.options->from, nowNs, scene, run.polled)) begin(run, nowNs);
        else dropHeldBefore(run, nowNs);
    }
    const std::uint64_t next = platform::retraceStartNs(platform::headless::retraceCount() + 1);
    emit(run, std::min(next, run.limitNs), pixels, dac);
    if (!run.stopped && next >= run.limitNs) stop(run, run.limitEnding);
    // A song that has stopped (the player found nothing more to play) never ends the show.
    if (!run.stopped && next >= audioFrameStartNs(run.lastRowFrame) + LongestRowNs) stop(run, Ending::SongStopped);
    drawProgress(run.progress, run.polled.position, run.polled.row, false);
}

void onFrame(void* user, int scene, show::FramePhase phase, sound::SongTime now) {
    Run& run = *static_cast<Run*>(user);
    if (phase == show::FramePhase::Polled) {
        run.polled = now;
        return;
    }
    if (run.options->sheet)
        sheetFramePresented(run.sheet, scene, now, show::presentedFrameIsLast(), platform::videoMemory(),
                            platform::headless::dacTable());
}

void onRowStart(void* user, const sound::RowNote& note) {
    Run* run = static_cast<Run*>(user);
    run->lastRowFrame = note.firstFrame;
    run->lastRow = {note.place.position, note.place.row};
    if (!run->sawFirstRow) {
        run->sawFirstRow = true;
        run->firstLoopCount = note.place.loopCount;
        return;
    }
    if (run->cameRound || note.place.loopCount == run->firstLoopCount) return;
    run->cameRound = true;
    run->cameRoundTo = {note.place.position, note.place.row};
    // The output ends where that row's first sample starts (or where the frames already are).
    const std::uint64_t at = std::max(audioFrameStartNs(note.firstFrame), run->emittedUntilNs);
    if (at < run->limitNs) {
        run->limitNs = at;
        run->limitEnding = Ending::SongLooped;
    }
}

// A Sound Blaster 16 at 220h, IRQ 5, DMA 1, mixing 44.1 kHz 16-bit stereo: the headless
// platform's host output is its virtual device, which renders into the pulls the WAV takes.
constexpr sound::SoundSettings CaptureSettings{sound::SoundBlaster, 5, 0x220, 5, 1, AudioRate,
                                               sound::ModeStereo | sound::Mode16Bit};

void onAudio(void* user, const std::uint8_t* frames, std::uint32_t count) {
    Run& run = *static_cast<Run*>(user);
    const std::uint64_t first = run.audioPulled;
    run.audioPulled += count;
    if (!run.options->audio || run.wavFailed || run.stopped) return;
    if (!run.begun) {
        if (run.held.empty()) run.heldFrom = first;
        const auto* samples = reinterpret_cast<const std::int16_t*>(frames);
        run.held.insert(run.held.end(), samples, samples + std::size_t(count) * AudioChannels);
        return;
    }
    appendSamples(run, reinterpret_cast<const std::int16_t*>(frames), count);
}

void appendSamples(Run& run, const std::int16_t* frames, std::uint64_t count) {
    if (!run.wavOpen) {
        const std::size_t at = run.earlySamples.size();
        run.earlySamples.resize(at + std::size_t(count) * AudioChannels);
        std::memcpy(run.earlySamples.data() + at, frames, std::size_t(count) * AudioChannels * 2);
        return;
    }
    if (!appendWav(run.wav, frames, std::size_t(count))) run.wavFailed = true;
}

// Before the kit sees the module: a missing or broken file is the capture's error, not a sound
// error exit of the show.
std::string checkModule(const std::string& path) {
    if (path.empty()) return "the module's name is empty";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return path + (errno == ENOENT ? ": no such module file" : ": " + std::string(std::strerror(errno)));
    if (S_ISDIR(info.st_mode)) return path + ": a folder, not a module file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return path + ": a device, not a module file";
    if (!S_ISREG(info.st_mode)) return path + ": not a plain file, so not a module file";
    if (info.st_size > LargestModule) return path + ": far too large for an S3M module";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return path + ": cannot be read: " + std::strerror(errno);
    std::vector<std::uint8_t> bytes(std::size_t(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return path + ": cannot be read: " + std::strerror(error);
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    if (const std::uint16_t code = sound::checkS3m(bytes))
        return path + ": not a module the show can play: " + std::string(sound::SoundErrorMessages[code]);
    return {};
}

// The folder can take this run: it is a folder (or can be made) and can be written, its frames/
// is no link, and it holds no earlier capture unless that is to be replaced.
std::string checkFolder(const OutputFiles& files, bool replace, bool& made) {
    const std::string dir = files.dir.string();
    if (dir.empty()) return "the output folder's name is empty";
    std::error_code error;
    const fs::file_status status = fs::status(files.dir, error);
    if (fs::exists(status) && !fs::is_directory(status)) return dir + ": not a folder";
    // The frames go into a folder of the run's own: through a link they would land among, and
    // over, another folder's files, and --replace would clear that folder's frames.
    if (fs::is_symlink(fs::symlink_status(files.frames, error)))
        return files.frames.string() + " is a link: a capture writes its frames into a folder of its own; remove the "
                                       "link, or give another -o";
    if (!replace) {
        const std::vector<std::string> earlier = earlierCapture(files);
        if (!earlier.empty()) {
            std::string names;
            for (const std::string& each : earlier) names += (names.empty() ? "" : ", ") + each;
            return dir + " holds an earlier capture (" + names + "): give --replace to clear it first, or another -o";
        }
    }
    made = fs::create_directories(files.dir, error);
    if (error) return "cannot make " + dir + ": " + error.message();
    if (::access(files.dir.string().c_str(), W_OK | X_OK) != 0) return "cannot write into " + dir + ": " + std::strerror(errno);
    return {};
}

// Rows from the song's start up to and including the last scene's end.
double songRowsToEnd() {
    const sound::SongTime end = show::scenes().back().end;
    return end.position * 64.0 + end.row + 1;
}

// Frames from `first` on that a worker wrote after an earlier frame failed.
void removeFramesFrom(const Run& run, std::uint64_t first) {
    std::error_code ignored;
    for (std::uint64_t j = first; j < run.frames.nextOutput - run.frames.firstOutput; ++j)
        fs::remove(framePath(run.files.frames.string(), j), ignored);
}

// The folder goes again when this run made it and left nothing in it.
void removeMadeFolder(const Run& run) {
    std::error_code ignored;
    if (run.madeFolder) fs::remove(run.files.dir, ignored);
}

// Starts the show's pieces that write: the WAV, the frames folder and its encoders, ffmpeg.
std::string startWriters(Run& run) {
    const Options& options = *run.options;
    if (options.replace) {
        std::string problem;
        if (!clearEarlierCapture(run.files, problem)) return "cannot clear the earlier capture: " + problem;
    }
    if (options.frames) {
        std::error_code made;
        fs::create_directories(run.files.frames, made);
        if (made) return "cannot make " + run.files.frames.string() + ": " + made.message();
    }
    if (options.audio) {
        if (!openWav(run.wav, run.files.wav.string(), AudioRate, AudioChannels)) {
            std::error_code ignored;
            fs::remove(run.files.wav, ignored);
            return "cannot write " + run.files.wav.string() + ": " + run.wav.problem;
        }
        run.wavOpen = true;
        if (!appendWav(run.wav, run.earlySamples.data(), run.earlySamples.size() / AudioChannels))
            run.wavFailed = true;
        run.earlySamples.clear();
    }
    if (options.frames) {
        const unsigned cores = std::thread::hardware_concurrency();
        run.frames.encoders = startEncoders({run.files.frames.string(), options.aspect, options.scale,
                                             options.compression, std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 8u)});
    }
    return {};
}

void startVideo(Run& run, Result& result) {
    const Options& options = *run.options;
    if (!options.mp4) return;
    if (!ffmpegInstalled()) {
        result.mp4Note = "no MP4: ffmpeg is not installed (Debian package ffmpeg); the frames and the WAV are there "
                         "to make one, and --no-mp4 leaves it out";
        return;
    }
    const int width = options.aspect ? 320 * options.scale : 320;
    const int height = options.aspect ? 240 * options.scale : 200;
    std::string problem;
    if (startVideoEncoder(width, height, options.aspect, options.rate, run.videoFiles, run.video, problem))
        run.frames.video = run.video.frames;
    else
        result.mp4Note = "no MP4: ffmpeg could not be started: " + problem;
}

bool endsAsAsked(Ending ending) {
    return ending == Ending::ShowEnded || ending == Ending::MaxSeconds || ending == Ending::SongLooped ||
           ending == Ending::SongStopped;
}

// The run's records before anything is checked or started.
void prepareRun(const Options& options, Run& run, Result& result) {
    result.mp4Asked = options.mp4;
    run.options = &options;
    run.files = outputFilesIn(options.outputDir);
    run.videoFiles = {run.files.videoPart, run.files.mp4Part, run.files.mp4, run.files.wav};
    run.frames.rate = options.rate;
    run.frames.aspect = options.aspect;
    run.frames.scale = options.scale;
    run.sheet.aspect = options.aspect;
    run.progress.enabled = options.progress;
    run.progress.tty = ::isatty(STDERR_FILENO) == 1;
    run.progress.songRows = songRowsToEnd();
    run.progress.limitSeconds = double(options.maxNs) / 1e9;
    if (options.maxNs) run.limitNs = options.maxNs;
    if (options.to && options.to->kind == show::When::Kind::Seconds) run.limitNs = std::min(run.limitNs, options.to->ns);
    // A --from at the show's very start is no part of it.
    if (const auto& from = options.from)
        run.begun = (from->kind == show::When::Kind::Seconds && from->ns == 0) ||
                    (from->kind == show::When::Kind::Scene && from->scene == 1) ||
                    (from->kind == show::When::Kind::SongTime && from->song == sound::SongTime{0, 0});
}

// After the kit failed with `code`: what it started is closed, back in text mode, and the kit's
// own line is written as the show would end on it.
void closeAfterSoundError(std::uint16_t code) {
    sound::closeSoundKit();
    if (gfx::BackBuffer) gfx::freeBackBuffer();
    gfx::setTextMode();
    const std::string line =
        std::string(sound::SoundErrorPrefix) + std::string(sound::SoundErrorMessages[code < sound::SoundErrorMessages.size() ? code : 1]);
    platform::writeConsoleLine(line.c_str());
}

// The show's own start-up, with the capture's module and settings instead of MIDAS.CFG, and the
// writers. Virtual time stands at 0 until the first retrace, so the first audio frame and the
// first video frame start together. Answers why the run cannot go on; nothing is left started.
std::string startShow(Run& run, Ending& ending) {
    platform::headless::reset();
    platform::headless::setAudioObserver(onAudio, &run);
    sound::setRowStartObserver(onRowStart, &run);
    show::resetShow();
    const show::StartOutcome started = show::startUp(
        {.moduleName = run.options->modulePath.c_str(), .settings = &CaptureSettings, .observer = onFrame,
         .observerUser = &run, .gentle = run.options->gentle});
    if (!started.started()) {
        sound::setRowStartObserver(nullptr);
        if (!started.screen) {
            removeMadeFolder(run);
            ending = Ending::NotStarted;
            return "the headless screen would not take mode 13h; nothing was written";
        }
        closeAfterSoundError(started.soundCode);
        removeMadeFolder(run);
        ending = Ending::NotStarted;
        return run.options->modulePath + ": the sound kit could not play it (the line above says why); nothing was written";
    }
    const platform::AudioFormat format = platform::headless::audioState().format;
    std::string problem;
    if (format.rate != AudioRate || format.channels != AudioChannels || format.bits != 16)
        problem = "the sound kit did not open 44.1 kHz 16-bit stereo";
    else
        problem = startWriters(run);
    if (problem.empty()) return {};
    show::shutDown();
    show::setFrameObserver(nullptr, nullptr);
    sound::setRowStartObserver(nullptr);
    if (run.frames.encoders) finishEncoders(run.frames.encoders);
    if (run.wavOpen) closeWav(run.wav);
    // What this run had made goes again: the folder held no earlier capture by now.
    std::string ignored;
    clearEarlierCapture(run.files, ignored);
    removeMadeFolder(run);
    ending = Ending::WriteFailed;
    return problem;
}

// The timeline, frame by frame into the writers, then the show's shutdown. Answers how it ended.
Ending playShow(Run& run, Result& result) {
    emit(run, std::min(platform::retraceStartNs(1), run.limitNs), platform::videoMemory(),
         platform::headless::dacTable());
    platform::headless::setRetraceObserver(onRetrace, &run);
    show::runTimeline();
    flushFrames(run.frames);
    platform::headless::setRetraceObserver(nullptr, nullptr);
    show::setFrameObserver(nullptr, nullptr);

    result.retraces = platform::headless::retraceCount();
    result.endPosition = sound::MusicClock.position;
    result.endRow = sound::MusicClock.row;
    result.lastScene = show::currentScene();
    // The show's last frame ends it, whatever else asked for a stop in that frame.
    const bool showEnded = result.lastScene == show::SceneCount && sound::MusicClock == show::scenes().back().end;
    const std::uint16_t stopCode = show::shutDown();
    sound::setRowStartObserver(nullptr);
    if (stopCode) {
        closeAfterSoundError(stopCode);
        stop(run, Ending::WriteFailed, "the sound kit could not stop the music (the line above says why); what was "
                                       "written up to there is kept");
    }
    checkRun(run);
    Ending ending = run.stopped ? run.ending : Ending::ShowEnded;
    if (showEnded && endsAsAsked(ending)) ending = Ending::ShowEnded;
    const std::uint64_t endNs = std::min(platform::retraceStartNs(result.retraces + 1), run.limitNs);
    result.startNs = run.originNs;
    result.showNs = run.begun && endNs > run.originNs ? endNs - run.originNs : 0;
    result.outputFrames = run.frames.nextOutput - run.frames.firstOutput;
    return ending;
}

// The frames' encoders finished and the WAV closed at the last frame kept: where either falls
// short, the run ends as a failed write.
void finishFramesAndWav(Run& run, Result& result, Ending& ending, std::string& error) {
    if (run.frames.encoders) {
        const EncodersOutcome written = finishEncoders(run.frames.encoders);
        run.frames.encoders = nullptr;
        if (!written.error.empty()) {
            // The frames stop where the first one failed, and so does the WAV.
            removeFramesFrom(run, written.firstFailed);
            result.outputFrames = std::min(result.outputFrames, written.firstFailed);
            result.showNs = std::min(result.showNs, outputFrameStartNs(run.options->rate, run.frames.firstOutput + result.outputFrames) -
                                                        result.startNs);
            if (ending != Ending::WriteFailed || error.empty()) {
                ending = Ending::WriteFailed;
                error = "cannot write " + written.error;
            }
        }
    }
    drawProgress(run.progress, run.polled.position, run.polled.row, true, endsAsAsked(ending));

    // The device pulls a buffer ahead of what it plays; the WAV ends with the last frame.
    if (run.wavOpen) {
        const std::uint64_t wanted = audioFramesAt(result.startNs + result.showNs) - audioFramesAt(result.startNs);
        if (ending != Ending::WriteFailed && run.wav.frames < wanted) {
            ending = Ending::WriteFailed;
            error = "the sound kit rendered less audio than the show lasted";
        }
        if (!closeWav(run.wav, wanted) && ending != Ending::WriteFailed) {
            ending = Ending::WriteFailed;
            error = "cannot write " + run.files.wav.string() + ": " + run.wav.problem;
        }
        result.audioFrames = run.wav.frames;
    }
}

// The contact sheet and the MP4, made only for a run that ended as asked and was not interrupted
// meanwhile.
void finishSheetAndVideo(Run& run, Result& result, Ending& ending, std::string& error) {
    auto interruptedNow = [&] {
        if (!endsAsAsked(ending) || !interruptSignal()) return false;
        ending = Ending::Interrupted;
        run.signal = interruptSignal();
        return true;
    };
    if (run.options->sheet && !run.sheet.tiles.empty() && !interruptedNow() && endsAsAsked(ending)) {
        int code = 0;
        if (!writeRgbPng(run.files.sheet.string(), composeSheet(run.sheet.tiles, SheetColumns), SheetCompression, &code,
                         RgbRows::Plain)) {
            ending = Ending::WriteFailed;
            error = "cannot write " + run.files.sheet.string() + ": " + std::strerror(code);
        }
    }
    if (run.video.pid > 0) {
        if (!interruptedNow() && endsAsAsked(ending)) {
            const Mp4Outcome made = finishMp4(run.video, run.frames.videoBroken, run.options->audio, run.videoFiles);
            result.mp4Made = made.made;
            result.mp4Note = made.note;
            interruptedNow();
        } else {
            abandonVideo(run.video, run.videoFiles);
        }
        run.frames.video = nullptr;
    }
}

} // namespace

Result runCapture(const Options& options) {
    Result result;
    Run run;
    prepareRun(options, run, result);
    if (std::string problem = checkModule(options.modulePath); !problem.empty()) {
        result.error = problem;
        return result;
    }
    if (std::string problem = checkFolder(run.files, options.replace, run.madeFolder); !problem.empty()) {
        result.error = problem;
        return result;
    }

    catchInterrupts();
    if (std::string problem = startShow(run, result.ending); !problem.empty()) {
        releaseInterrupts();
        result.error = problem;
        return result;
    }
    startVideo(run, result);
    Ending ending = playShow(run, result);
    std::string error = run.error;
    finishFramesAndWav(run, result, ending, error);
    finishSheetAndVideo(run, result, ending, error);
    releaseInterrupts();

    result.ending = ending;
    result.error = error;
    result.signal = run.signal;
    result.cameRoundTo = run.cameRoundTo;
    result.lastRow = run.lastRow;
    result.ok = ending == Ending::ShowEnded || ending == Ending::MaxSeconds;
    return result;
}

int exitCode(const Result& result) {
    switch (result.ending) {
    case Ending::NotStarted:
    case Ending::WriteFailed: return 1;
    case Ending::Interrupted: return 128 + result.signal;
    case Ending::SongLooped:
    case Ending::SongStopped: return 3;
    case Ending::ShowEnded:
    case Ending::MaxSeconds: break;
    }
    return result.mp4Asked && !result.mp4Made ? 4 : 0;
}

} // namespace capture
