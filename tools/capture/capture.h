// vartelio-capture's run: the real show on the headless platform in virtual time, its screen taken
// at every retrace and resampled to the output rate, its audio from the sound kit at 44.1 kHz
// stereo, with a contact sheet of the scenes and an MP4 when ffmpeg is there.
#pragma once

#include "show/player.h"
#include "sound/song_clock.h"
#include "tools/capture/frames.h"

#include <cstdint>
#include <optional>
#include <string>

namespace capture {

inline constexpr std::uint32_t AudioRate = 44100;
inline constexpr std::uint16_t AudioChannels = 2;

// Sample frames of audio in the first t nanoseconds (whole seconds apart, so that days of show
// stay within 64 bits).
constexpr std::uint64_t audioFramesAt(std::uint64_t ns) {
    return ns / 1'000'000'000ull * AudioRate + ns % 1'000'000'000ull * AudioRate / 1'000'000'000ull;
}
// The moment sample frame i starts, rounded up to the nanosecond: audioFramesAt of it is i again.
constexpr std::uint64_t audioFrameStartNs(std::uint64_t i) {
    return i / AudioRate * 1'000'000'000ull + (i % AudioRate * 1'000'000'000ull + AudioRate - 1) / AudioRate;
}

struct Options {
    std::string modulePath = "vartelio.s3m";
    std::string outputDir = "capture";
    FrameRate rate{};
    bool aspect = false; // 4:3 frames instead of 320 x 200
    int scale = 3;       // with aspect: 320 x scale by 240 x scale
    bool frames = true;
    bool audio = true;
    bool sheet = true;
    bool mp4 = true;
    bool progress = true;
    bool replace = false;     // clear an earlier capture in the folder instead of refusing it
    std::uint64_t maxNs = 0;  // at most this much of the show, 0 for no bound of its own
    int compression = 1; // zlib level of the PNG frames
    bool gentle = false; // the gentle show: flashes softened and thinned
    // A part of the show: its output begins at the first retrace at or after `from` (a time, a
    // song time reached, a scene's first retrace) and ends before the first at or after `to`.
    std::optional<show::When> from;
    std::optional<show::When> to;
};

// Why a run stopped.
enum class Ending : std::uint8_t {
    NotStarted,  // the module or the output folder was refused: `error` says why
    ShowEnded,   // the last scene ended
    MaxSeconds,  // at the bound given
    SongLooped,  // the song came round to its start before the show's end
    SongStopped, // the song stopped (no row started for longer than any row lasts) before the show's end
    WriteFailed, // a file could not be written: `error` names it and the cause
    Interrupted, // SIGINT or SIGTERM
};

struct Result {
    bool ok = false;          // ended as asked and wrote everything asked for (the MP4 aside)
    Ending ending = Ending::NotStarted;
    std::string error;        // why the run could not be made or was cut short
    std::uint64_t retraces = 0;
    std::uint64_t outputFrames = 0;
    std::uint64_t audioFrames = 0;
    std::uint64_t showNs = 0; // virtual time the output covers
    std::uint64_t startNs = 0; // virtual time of its first frame (--from), 0 from the show's start
    int lastScene = 0;
    std::uint16_t endPosition = 0;
    std::uint16_t endRow = 0;
    sound::SongTime cameRoundTo{0, 0}; // SongLooped: the row the song came round to
    sound::SongTime lastRow{0, 0};     // SongStopped: the last row that started
    int signal = 0;           // Interrupted: which
    bool mp4Asked = false;
    bool mp4Made = false;
    std::string mp4Note;      // what became of the MP4
};

Result runCapture(const Options& options);

// No S3M row lasts longer: 255 ticks and 15 more of a fine delay, 16 times over with a pattern
// delay, at the slowest tempo of 32 (2.5 / 32 s a tick) is 337.5 s.
inline constexpr std::uint64_t LongestRowNs = 360'000'000'000ull;

// The program's exit code for a run: 0, 1, 3, 4 or 128 + the signal (2 is the command line's).
int exitCode(const Result& result);

} // namespace capture
