// The MP4 through ffmpeg: raw RGB frames piped to the encoder, then the WAV muxed in.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace capture {

struct FrameRate;

// ffmpeg is on PATH and can be run.
bool ffmpegInstalled();

// The video encoder reading width x height RGB frames at `rate` from the pipe answered (nullptr
// when it cannot be started); 320 x 200 frames are marked with the VGA's 5:6 pixel shape.
std::FILE* startVideoEncoder(int width, int height, bool squarePixels, const FrameRate& rate,
                             const std::filesystem::path& videoOnly);

// Closes the pipe and makes the MP4: the video with the WAV muxed in (or the video alone when
// there is no WAV). Answers the line that says what became of it.
std::string finishMp4(std::FILE* video, bool videoBroken, bool withAudio, const std::filesystem::path& videoOnly,
                      const std::filesystem::path& wavPath, const std::filesystem::path& mp4Path);

} // namespace capture
