// vartelio-capture's run: the real show on the headless platform in virtual time, its screen taken
// at every retrace and resampled to the output rate, its audio from the sound kit at 44.1 kHz
// stereo, with a contact sheet of the scenes and an MP4 when ffmpeg is there.
#pragma once

#include "tools/capture/frames.h"

#include <cstdint>
#include <string>

namespace capture {

inline constexpr std::uint32_t AudioRate = 44100;
inline constexpr std::uint16_t AudioChannels = 2;

// Sample frames of audio in the first t nanoseconds.
constexpr std::uint64_t audioFramesAt(std::uint64_t ns) { return ns * AudioRate / 1'000'000'000ull; }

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
    int compression = 1; // zlib level of the PNG frames
};

struct Result {
    bool ok = false;
    std::string error;       // why the run could not be made
    std::uint64_t retraces = 0;
    std::uint64_t outputFrames = 0;
    std::uint64_t audioFrames = 0;
    std::uint64_t showNs = 0; // virtual time shown: up to the end of the last retrace's frame
    int lastScene = 0;
    std::uint16_t endPosition = 0;
    std::uint16_t endRow = 0;
    std::string mp4Note;     // what became of the MP4
};

Result runCapture(const Options& options);

} // namespace capture
