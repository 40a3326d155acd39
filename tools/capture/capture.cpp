// One capture run. The show runs unchanged on the headless platform: every retrace wait advances
// virtual time by one period, the sound kit renders the music up to that moment, and the retrace
// observer here turns the screen of that moment into the output frames that fall before the next
// retrace. Audio and frames share the one virtual clock, so they line up to the sample.
#include "tools/capture/capture.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/random.h"
#include "platform/clock.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "show/show.h"
#include "show/timeline.h"
#include "sound/config.h"
#include "sound/errors.h"
#include "sound/music.h"
#include "sound/s3m_check.h"
#include "tools/capture/encoders.h"
#include "tools/capture/picture.h"
#include "tools/capture/sheet.h"
#include "tools/capture/wav.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace capture {

FrameRate nativeRate() { return {platform::DotClockHz, platform::DotsPerFrame}; }

std::uint64_t outputFrameStartNs(FrameRate rate, std::uint64_t j) {
    return j * rate.denominator * 1'000'000'000ull / rate.numerator;
}

namespace {

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

// The moment of each scene that its contact-sheet tile shows: the first presented frame whose
// clock is at or past this point (or the scene's last frame, if the song never gets there). The
// points are picked where the picture stands at full strength: the end of a fade-in, the start of
// a fade-out, a few rows after a flash has decayed.
struct SheetPoint {
    std::uint16_t position;
    std::uint16_t row;
};
constexpr std::array<SheetPoint, show::SceneCount> SheetPoints{{
    {0, 31}, {0, 32}, {1, 31}, {1, 32}, {2, 31}, {2, 32}, {3, 23}, {3, 24}, {3, 52},
    {4, 6}, {10, 12}, {13, 58}, {14, 48}, {15, 32}, {16, 6}, {18, 6}, {24, 14}, {26, 8},
}};

constexpr int SheetColumns = 6;

// The song position and row that the timeline ends on, for the progress bar's fraction.
constexpr double SongRows = 27 * 64;

// A screen as it stood at one moment: video memory and DAC.
struct Screen {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(platform::ScreenBytes);
    std::array<std::uint8_t, 768> dac{};
};

// Everything one run keeps; reached by the observers through their user pointer.
struct Run {
    const Options* options = nullptr;
    Screen shown;                   // the screen of the last output frame
    bool haveShown = false;
    std::uint32_t pendingFrames = 0; // output frames showing it, not yet handed to the encoders
    RgbImage rgb;                   // that screen as the MP4's RGB
    Encoders* encoders = nullptr;   // the PNG writers
    std::uint64_t nextOutput = 0;   // index of the next output frame
    std::FILE* ffmpeg = nullptr;    // frames piped to the video encoder
    bool ffmpegBroken = false;
    WavFile wav;
    bool failed = false;
    std::string error;

    // The frame in progress: its scene and clock, as polled.
    int scene = 0;
    std::uint16_t position = 0;
    std::uint16_t row = 0;

    // Contact sheet: the tile of each scene once chosen, and the current scene's latest frame.
    std::array<bool, show::SceneCount + 1> tileTaken{};
    std::vector<SheetTile> tiles;
    Screen fallback;
    SheetTile fallbackLabel;
    bool haveFallback = false;

    // Progress bar.
    WallClock::time_point started = WallClock::now();
    WallClock::time_point lastDrawn{};
    bool tty = false;
    int lastTenth = -1;
};

void fail(Run& run, std::string message) {
    if (!run.failed) run.error = std::move(message);
    run.failed = true;
}

void toOutputImage(const Run& run, const std::uint8_t* pixels, const std::uint8_t* dac, RgbImage& out) {
    if (run.options->aspect)
        screenToAspect(pixels, dac, run.options->scale, out);
    else
        screenToRgb(pixels, dac, out);
}

// Hands the run of frames that showed the last screen to the encoders.
void flushFrames(Run& run) {
    if (run.encoders && run.pendingFrames)
        encodeFrames(run.encoders, run.shown.pixels.data(), run.shown.dac.data(), run.nextOutput - run.pendingFrames,
                     run.pendingFrames);
    run.pendingFrames = 0;
}

// Consecutive output frames often show the same screen (a held flash, a still picture): those
// are converted and encoded once and their bytes written again.
void emitFrame(Run& run, const std::uint8_t* pixels, const std::uint8_t* dac) {
    const bool same = run.haveShown && std::memcmp(run.shown.pixels.data(), pixels, platform::ScreenBytes) == 0 &&
                      std::memcmp(run.shown.dac.data(), dac, 768) == 0;
    if (!same) {
        flushFrames(run);
        std::memcpy(run.shown.pixels.data(), pixels, platform::ScreenBytes);
        std::memcpy(run.shown.dac.data(), dac, 768);
        run.haveShown = true;
        if (run.ffmpeg) toOutputImage(run, pixels, dac, run.rgb);
    }
    ++run.nextOutput;
    ++run.pendingFrames;
    if (run.ffmpeg && !run.ffmpegBroken) {
        const std::size_t bytes = run.rgb.rgb.size();
        if (std::fwrite(run.rgb.rgb.data(), 1, bytes, run.ffmpeg) != bytes) run.ffmpegBroken = true;
    }
}

// Output frames that start before endNs show the screen as it stands now.
void emitUntil(Run& run, std::uint64_t endNs, const std::uint8_t* pixels, const std::uint8_t* dac) {
    while (outputFrameStartNs(run.options->rate, run.nextOutput) < endNs) emitFrame(run, pixels, dac);
}

std::string minutes(double seconds) {
    char text[16];
    const int whole = int(seconds + 0.5);
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

void drawProgress(Run& run, bool last) {
    if (!run.options->progress) return;
    const double done = last ? 1.0 : std::min(1.0, (run.position * 64.0 + run.row + 1) / SongRows);
    const auto now = WallClock::now();
    if (run.tty) {
        if (!last && now - run.lastDrawn < std::chrono::milliseconds(100)) return;
    } else {
        // Into a file or a pipe: one line per tenth.
        const int tenth = int(done * 10);
        if (tenth == run.lastTenth) return;
        run.lastTenth = tenth;
    }
    run.lastDrawn = now;
    const double wall = std::chrono::duration<double>(now - run.started).count();
    const double shown = double(platform::monotonicNs()) / 1e9;
    const double left = done > 0 ? wall * (1 - done) / done : 0;
    constexpr int Width = 30;
    const int filled = int(done * Width);
    char bar[Width + 1];
    for (int i = 0; i < Width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[Width] = 0;
    char remaining[24] = "";
    if (done >= 0.02) std::snprintf(remaining, sizeof remaining, "  %.1f s left", left);
    std::fprintf(stderr, "%s[%s] %3d%%  position %2u row %2u  show %s%s%s", run.tty ? "\r" : "", bar,
                 int(done * 100), unsigned(run.position), unsigned(run.row), minutes(shown).c_str(), remaining,
                 run.tty && !last ? "\x1b[K" : "\n");
    std::fflush(stderr);
}

void onRetrace(void* user, const std::uint8_t* pixels, const std::uint8_t* dac) {
    Run& run = *static_cast<Run*>(user);
    const std::uint64_t k = platform::headless::retraceCount();
    emitUntil(run, platform::retraceStartNs(k + 1), pixels, dac);
    drawProgress(run, false);
}

SheetTile tileOf(const Run& run, int scene, std::uint16_t position, std::uint16_t row, const std::uint8_t* pixels,
                 const std::uint8_t* dac) {
    SheetTile tile{scene, position, row, {}};
    if (run.options->aspect)
        screenToAspect(pixels, dac, 1, tile.frame);
    else
        screenToRgb(pixels, dac, tile.frame);
    return tile;
}

void takeFallbackTile(Run& run) {
    if (!run.haveFallback || run.tileTaken[std::size_t(run.fallbackLabel.scene)]) return;
    run.tiles.push_back(tileOf(run, run.fallbackLabel.scene, run.fallbackLabel.position, run.fallbackLabel.row,
                               run.fallback.pixels.data(), run.fallback.dac.data()));
    run.tileTaken[std::size_t(run.fallbackLabel.scene)] = true;
    run.haveFallback = false;
}

void onFrame(void* user, int scene, show::FramePhase phase) {
    Run& run = *static_cast<Run*>(user);
    if (phase == show::FramePhase::Polled) {
        if (scene != run.scene) takeFallbackTile(run);
        run.scene = scene;
        run.position = sound::MusicClock.position;
        run.row = sound::MusicClock.row;
        return;
    }
    if (!run.options->sheet || run.tileTaken[std::size_t(scene)]) return;
    const std::uint8_t* pixels = platform::videoMemory();
    const std::uint8_t* dac = platform::headless::dacTable();
    const SheetPoint point = SheetPoints[std::size_t(scene - 1)];
    const bool reached = run.position > point.position || (run.position == point.position && run.row >= point.row);
    if (reached) {
        run.tiles.push_back(tileOf(run, scene, run.position, run.row, pixels, dac));
        run.tileTaken[std::size_t(scene)] = true;
        run.haveFallback = false;
    } else {
        std::memcpy(run.fallback.pixels.data(), pixels, platform::ScreenBytes);
        std::memcpy(run.fallback.dac.data(), dac, 768);
        run.fallbackLabel = {scene, run.position, run.row, {}};
        run.haveFallback = true;
    }
}

// Single quotes for the shell, with any single quote inside closed, escaped and reopened.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool ffmpegInstalled() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && ::access((fs::path(dir) / "ffmpeg").c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string rateText(FrameRate rate) { return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator); }

std::FILE* startVideoEncoder(const Options& options, const fs::path& videoOnly) {
    const int width = options.aspect ? 320 * options.scale : 320;
    const int height = options.aspect ? 240 * options.scale : 200;
    // 320 x 200 frames are shown 4:3 by giving their pixels the VGA's 5:6 shape.
    const std::string shape = options.aspect ? "" : " -vf setsar=5/6";
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb24 -s " +
                                std::to_string(width) + "x" + std::to_string(height) + " -r " + rateText(options.rate) +
                                " -i - -an -c:v libx264 -preset veryfast -crf 14 -pix_fmt yuv420p" + shape + " " +
                                quoted(videoOnly.string());
    return ::popen(command.c_str(), "w");
}

std::string finishMp4(Run& run, const fs::path& videoOnly, const fs::path& wavPath, const fs::path& mp4Path) {
    const int encoded = ::pclose(run.ffmpeg);
    run.ffmpeg = nullptr;
    if (run.ffmpegBroken || encoded != 0) return "no MP4: ffmpeg stopped while encoding the frames";
    std::error_code ignored;
    if (run.options->audio) {
        const std::string command = "ffmpeg -hide_banner -loglevel error -y -i " + quoted(videoOnly.string()) + " -i " +
                                    quoted(wavPath.string()) + " -c:v copy -c:a aac -aac_coder fast -b:a 192k " +
                                    quoted(mp4Path.string());
        const int muxed = std::system(command.c_str());
        fs::remove(videoOnly, ignored);
        if (muxed != 0) return "no MP4: ffmpeg could not mux the audio in";
    } else {
        fs::rename(videoOnly, mp4Path, ignored);
        if (ignored) return "no MP4: " + ignored.message();
    }
    return "MP4 written to " + mp4Path.string();
}

// A Sound Blaster 16 at 220h, IRQ 5, DMA 1, mixing 44.1 kHz 16-bit stereo: the headless
// platform's host output is its virtual device, which renders into the pulls the WAV takes.
constexpr sound::SoundSettings CaptureSettings{3, 5, 0x220, 5, 1, AudioRate, 10};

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

} // namespace

Result runCapture(const Options& options) {
    Result result;
    Run run;
    run.options = &options;
    run.tty = ::isatty(STDERR_FILENO) == 1;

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
            run.ffmpeg = startVideoEncoder(options, videoOnly);
            if (!run.ffmpeg) result.mp4Note = "no MP4: ffmpeg could not be started";
        }
    }

    // The show's own start-up, less the configuration check: the kit is given its settings and the
    // module here. Virtual time stands at 0 until the first retrace, so the first audio frame and
    // the first video frame start together.
    platform::headless::reset();
    platform::headless::setAudioObserver(onAudio, &run);
    show::resetTimeline();
    gfx::resetPalette();
    sound::resetMusic();
    sound::setMusicSource(options.modulePath.c_str(), &CaptureSettings);
    gfx::seedRandom(platform::timeOfDaySeed());
    gfx::setGraphicsMode();
    sound::startMusic();
    const platform::AudioFormat format = platform::headless::audioState().format;
    if (format.rate != AudioRate || format.channels != AudioChannels || format.bits != 16) {
        show::shutDown();
        if (run.ffmpeg) ::pclose(run.ffmpeg);
        if (options.audio) closeWav(run.wav);
        result.error = "the sound kit did not open 44.1 kHz 16-bit stereo";
        return result;
    }
    if (options.frames) {
        const unsigned cores = std::thread::hardware_concurrency();
        run.encoders = startEncoders({framesDir.string(), options.aspect, options.scale, options.compression,
                                      std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 8u)});
    }
    emitUntil(run, platform::retraceStartNs(1), platform::videoMemory(), platform::headless::dacTable());

    platform::headless::setRetraceObserver(onRetrace, &run);
    show::setFrameObserver(onFrame, &run);
    show::runTimeline();
    takeFallbackTile(run);
    flushFrames(run);
    platform::headless::setRetraceObserver(nullptr, nullptr);
    show::setFrameObserver(nullptr, nullptr);

    result.retraces = platform::headless::retraceCount();
    result.showNs = platform::retraceStartNs(result.retraces + 1);
    result.endPosition = sound::MusicClock.position;
    result.endRow = sound::MusicClock.row;
    result.lastScene = show::currentScene();
    show::shutDown();
    drawProgress(run, true);

    if (run.encoders) {
        std::string problem;
        if (!finishEncoders(run.encoders, problem)) fail(run, problem);
        run.encoders = nullptr;
    }
    // The device pulls a buffer ahead of what it plays; the WAV ends with the last frame.
    result.outputFrames = run.nextOutput;
    if (options.audio) {
        result.audioFrames = std::min(run.wav.frames, audioFramesAt(result.showNs));
        if (run.wav.frames < result.audioFrames) fail(run, "the sound kit rendered less audio than the show lasted");
        if (!closeWav(run.wav, result.audioFrames)) fail(run, "cannot write " + wavPath.string());
    }
    if (options.sheet && !run.tiles.empty()) {
        if (!writeRgbPng(sheetPath.string(), composeSheet(run.tiles, SheetColumns), 6))
            fail(run, "cannot write " + sheetPath.string());
    }
    if (run.ffmpeg) result.mp4Note = finishMp4(run, videoOnly, wavPath, mp4Path);
    result.ok = !run.failed;
    result.error = run.error;
    return result;
}

} // namespace capture
