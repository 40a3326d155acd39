// ffmpeg as a child process, its arguments quoted for the shell.
#include "tools/capture/video.h"

#include "tools/capture/frames.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace capture {
namespace {

namespace fs = std::filesystem;

// Single quotes for the shell, with any single quote inside closed, escaped and reopened.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string rateText(const FrameRate& rate) {
    return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

} // namespace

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

std::FILE* startVideoEncoder(int width, int height, bool squarePixels, const FrameRate& rate,
                             const fs::path& videoOnly) {
    // 320 x 200 frames are shown 4:3 by giving their pixels the VGA's 5:6 shape.
    const std::string shape = squarePixels ? "" : " -vf setsar=5/6";
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb24 -s " +
                                std::to_string(width) + "x" + std::to_string(height) + " -r " + rateText(rate) +
                                " -i - -an -c:v libx264 -preset veryfast -crf 14 -pix_fmt yuv420p" + shape + " " +
                                quoted(videoOnly.string());
    return ::popen(command.c_str(), "w");
}

std::string finishMp4(std::FILE* video, bool videoBroken, bool withAudio, const fs::path& videoOnly,
                      const fs::path& wavPath, const fs::path& mp4Path) {
    const int encoded = ::pclose(video);
    if (videoBroken || encoded != 0) return "no MP4: ffmpeg stopped while encoding the frames";
    std::error_code ignored;
    if (withAudio) {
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

} // namespace capture
