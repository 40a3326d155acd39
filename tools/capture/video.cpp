// The MP4's two passes through ffmpeg (process.h starts and waits for it): the frames piped to
// the encoder, then the WAV muxed in, each under a temporary name; ffmpeg's standard error is kept
// for the failure line.
#include "tools/capture/video.h"

#include "tools/capture/frames.h"
#include "tools/capture/interrupt.h"
#include "tools/capture/process.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace capture {
namespace {

namespace fs = std::filesystem;

// The rate is handed over as a fraction, so one such as 30000/1001 reaches ffmpeg without
// rounding.
std::string rateText(const FrameRate& rate) {
    return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

// The last line ffmpeg wrote to its standard error, from the start of the log.
std::string lastLogLine(std::FILE* log) {
    // There is no log when std::tmpfile failed; the note then carries the exit status alone.
    if (!log) return {};
    std::fflush(log);
    std::rewind(log);
    std::string text;
    for (int c; (c = std::fgetc(log)) != EOF;) text += char(c);
    const std::size_t end = text.find_last_not_of(" \r\n\t");
    if (end == std::string::npos) return {};
    // Searching back from the last visible character skips trailing line breaks: in "a\nb\n" end
    // is 2, the break before it is at 1, and the result is "b".
    const std::size_t newline = text.find_last_of("\r\n", end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end + 1 - start);
}

// How a pass ended, for the note: "exit status 1: <its last line>".
std::string howItEnded(const ProcessEnd& end, std::FILE* log) {
    const std::string said = lastLogLine(log);
    return said.empty() ? end.how : end.how + ": " + said;
}

// The error codes are ignored because a part may rightly be absent, for example after it was
// renamed to the final file.
void removeParts(const VideoFiles& files) {
    std::error_code ignored;
    fs::remove(files.videoPart, ignored);
    fs::remove(files.mp4Part, ignored);
}

// Closing flushes the last frames and gives ffmpeg its end of file. The null afterwards lets a
// later call pass without closing twice.
void closeEncoder(VideoEncoder& encoder) {
    if (encoder.frames) std::fclose(encoder.frames);
    encoder.frames = nullptr;
}

void releaseEncoder(VideoEncoder& encoder) {
    closeEncoder(encoder);
    if (encoder.log) std::fclose(encoder.log);
    encoder = VideoEncoder{};
}

} // namespace

// On success the encoder holds the pipe's write stream, the log and the process, and must go to
// finishMp4 or abandonVideo to release them.
bool startVideoEncoder(int width, int height, bool squarePixels, const FrameRate& rate, const VideoFiles& files,
                       VideoEncoder& encoder, std::string& problem) {
    // Raw video has no header, so its pixel format, size and rate have to stand before "-i -".
    // Each frame is then exactly width * height * 3 bytes: 192000 for 320 x 200.
    std::vector<std::string> arguments = {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                                          "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height), "-r",
                                          rateText(rate), "-i", "-", "-an", "-c:v", "libx264", "-preset", "veryfast",
                                          "-crf", "14", "-pix_fmt", "yuv420p"};
    // 320 x 200 frames are shown 4:3 by giving their pixels the VGA's 5:6 shape.
    if (!squarePixels) arguments.insert(arguments.end(), {"-vf", "setsar=5/6"});
    arguments.insert(arguments.end(), {"-f", "mp4", files.videoPart.string()});

    int pipeEnds[2];
    if (!openFramePipe(pipeEnds[0], pipeEnds[1], problem)) return false;
    encoder.log = std::tmpfile();
    // The read end is closed here straight after the start, so ffmpeg holds the only one and
    // writing fails once it has gone, where it would otherwise block on a full pipe.
    encoder.pid = spawnFfmpeg(arguments, pipeEnds[0], encoder.log, problem);
    ::close(pipeEnds[0]);
    if (encoder.pid < 0) {
        ::close(pipeEnds[1]);
        releaseEncoder(encoder);
        return false;
    }
    // On success the stream owns the descriptor, and closeEncoder closes both together; only a
    // failure leaves it to be closed by hand.
    encoder.frames = ::fdopen(pipeEnds[1], "wb");
    if (encoder.frames) return true;
    // The reason is saved first because the calls below can change errno.
    problem = std::strerror(errno);
    ::close(pipeEnds[1]);
    abandonVideo(encoder, files);
    return false;
}

Mp4Outcome finishMp4(VideoEncoder& encoder, bool videoBroken, bool withAudio, const VideoFiles& files) {
    // This has to come before the wait: ffmpeg reads frames until the pipe ends, so with the
    // stream open both sides would wait for each other.
    closeEncoder(encoder);
    const ProcessEnd encoded = waitFor(encoder.pid);
    Mp4Outcome outcome;
    // Interruption is tested first because it can also break the encoding, and the note should
    // give the real cause.
    if (encoded.interrupted || interruptSignal()) {
        outcome.note = "no MP4: interrupted";
    } else if (videoBroken || !encoded.succeeded) {
        outcome.note = "no MP4: ffmpeg stopped while encoding the frames (" + howItEnded(encoded, encoder.log) + ")";
    } else if (withAudio) {
        std::FILE* log = std::tmpfile();
        std::string problem;
        // The second pass copies the video stream as it is and encodes only the sound, so the
        // picture loses nothing more.
        const pid_t muxer = spawnFfmpeg({"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                         files.videoPart.string(), "-i", files.wav.string(), "-c:v", "copy", "-c:a",
                                         "aac", "-aac_coder", "fast", "-b:a", "192k", "-f", "mp4",
                                         files.mp4Part.string()},
                                        -1, log, problem);
        const ProcessEnd muxed = muxer < 0 ? ProcessEnd{} : waitFor(muxer);
        if (muxer < 0)
            outcome.note = "no MP4: ffmpeg could not be started again: " + problem;
        else if (muxed.interrupted || interruptSignal())
            outcome.note = "no MP4: interrupted";
        else if (!muxed.succeeded)
            outcome.note = "no MP4: ffmpeg could not mux the sound in (" + howItEnded(muxed, log) + ")";
        else
            outcome.made = true;
        if (log) std::fclose(log);
        if (outcome.made) {
            std::error_code renamed;
            // The final name is given only after the muxer has succeeded, so a failed pass does
            // not put a partial file there.
            fs::rename(files.mp4Part, files.mp4, renamed);
            if (renamed) outcome = {false, "no MP4: " + files.mp4.string() + ": " + renamed.message()};
        }
    } else {
        std::error_code renamed;
        // Without sound the first pass's file is already the finished MP4 and only needs its name.
        fs::rename(files.videoPart, files.mp4, renamed);
        outcome = renamed ? Mp4Outcome{false, "no MP4: " + files.mp4.string() + ": " + renamed.message()}
                          : Mp4Outcome{true, {}};
    }
    // The log must stay open until here, since howItEnded reads it for the note above.
    releaseEncoder(encoder);
    removeParts(files);
    if (outcome.made) outcome.note = "MP4 written to " + files.mp4.string();
    return outcome;
}

// The process is ended before the parts are removed, so that ffmpeg no longer has them open or
// writes to them. With no process started, this only releases the streams and clears the files.
void abandonVideo(VideoEncoder& encoder, const VideoFiles& files) {
    if (encoder.pid > 0) {
        closeEncoder(encoder);
        endProcess(encoder.pid);
    }
    releaseEncoder(encoder);
    removeParts(files);
}

} // namespace capture
