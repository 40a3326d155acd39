// The MP4 through ffmpeg: raw RGB frames piped to the encoder, then the WAV muxed in. Both passes
// write under temporary names, so that vartelio.mp4 only ever appears whole.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace capture {

struct FrameRate;

// ffmpeg is on PATH and can be run.
bool ffmpegInstalled();

// Where the passes write: the video alone, the video with the sound, and the finished file.
struct VideoFiles {
    std::filesystem::path videoPart;
    std::filesystem::path mp4Part;
    std::filesystem::path mp4;
    std::filesystem::path wav;
};

// A running video encoder: its process, the pipe that takes the frames, and its standard error
// kept in an unnamed temporary file for the line that says why it failed.
struct VideoEncoder {
    pid_t pid = -1;
    std::FILE* frames = nullptr;
    std::FILE* log = nullptr;
};

// The video encoder reading width x height RGB frames at `rate`; 320 x 200 frames are marked with
// the VGA's 5:6 pixel shape. False, with the reason in `problem`, when it cannot be started.
bool startVideoEncoder(int width, int height, bool squarePixels, const FrameRate& rate, const VideoFiles& files,
                       VideoEncoder& encoder, std::string& problem);

struct Mp4Outcome {
    bool made = false;
    std::string note; // the line that says what became of it
};

// Closes the pipe and makes the MP4: the video with the WAV muxed in (or the video alone when
// there is no WAV). On an interrupt meanwhile, ffmpeg is stopped and nothing is kept.
Mp4Outcome finishMp4(VideoEncoder& encoder, bool videoBroken, bool withAudio, const VideoFiles& files);

// Stops the encoder at once and removes what the passes had written.
void abandonVideo(VideoEncoder& encoder, const VideoFiles& files);

} // namespace capture
