// ffmpeg as a child process started with its arguments as they are (no shell), its standard
// error kept for the failure line, and every wait for it ended early by an interrupt.
#include "tools/capture/video.h"

#include "tools/capture/frames.h"
#include "tools/capture/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace capture {
namespace {

namespace fs = std::filesystem;

std::string rateText(const FrameRate& rate) {
    return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

// Starts ffmpeg with these arguments; its standard input is `input` (or /dev/null when -1) and its
// standard error goes to `log`. Answers the process, or -1 with errno's code in `error`.
pid_t spawnFfmpeg(const std::vector<std::string>& arguments, int input, std::FILE* log, int& error) {
    std::vector<char*> argv;
    std::string name = "ffmpeg";
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& each : copies) argv.push_back(each.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (log) posix_spawn_file_actions_adddup2(&actions, ::fileno(log), STDERR_FILENO);
    // The capture ignores SIGPIPE and SIGXFSZ; ffmpeg gets the ordinary ones.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    error = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

// Waits for the process to end and answers its wait status; when the capture is interrupted
// meanwhile, the process is ended first and the answer is -1.
int waitFor(pid_t pid) {
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return -1;
        if (interruptSignal()) {
            ::kill(pid, SIGTERM);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The last line ffmpeg wrote to its standard error, from the start of the log.
std::string lastLogLine(std::FILE* log) {
    if (!log) return {};
    std::fflush(log);
    std::rewind(log);
    std::string text;
    for (int c; (c = std::fgetc(log)) != EOF;) text += char(c);
    const std::size_t end = text.find_last_not_of(" \r\n\t");
    if (end == std::string::npos) return {};
    const std::size_t newline = text.find_last_of("\r\n", end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end + 1 - start);
}

// How a pass ended, for the note: "exit status 1: <its last line>".
std::string howItEnded(int status, std::FILE* log) {
    std::string how = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                          : "exit status " + std::to_string(WEXITSTATUS(status));
    const std::string said = lastLogLine(log);
    return said.empty() ? how : how + ": " + said;
}

void removeParts(const VideoFiles& files) {
    std::error_code ignored;
    fs::remove(files.videoPart, ignored);
    fs::remove(files.mp4Part, ignored);
}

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

bool startVideoEncoder(int width, int height, bool squarePixels, const FrameRate& rate, const VideoFiles& files,
                       VideoEncoder& encoder, std::string& problem) {
    std::vector<std::string> arguments = {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                                          "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height), "-r",
                                          rateText(rate), "-i", "-", "-an", "-c:v", "libx264", "-preset", "veryfast",
                                          "-crf", "14", "-pix_fmt", "yuv420p"};
    // 320 x 200 frames are shown 4:3 by giving their pixels the VGA's 5:6 shape.
    if (!squarePixels) arguments.insert(arguments.end(), {"-vf", "setsar=5/6"});
    arguments.insert(arguments.end(), {"-f", "mp4", files.videoPart.string()});

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    encoder.log = std::tmpfile();
    int error = 0;
    encoder.pid = spawnFfmpeg(arguments, pipeEnds[0], encoder.log, error);
    ::close(pipeEnds[0]);
    if (encoder.pid < 0) {
        ::close(pipeEnds[1]);
        releaseEncoder(encoder);
        problem = std::strerror(error);
        return false;
    }
    encoder.frames = ::fdopen(pipeEnds[1], "w");
    if (encoder.frames) return true;
    problem = std::strerror(errno);
    ::close(pipeEnds[1]);
    abandonVideo(encoder, files);
    return false;
}

Mp4Outcome finishMp4(VideoEncoder& encoder, bool videoBroken, bool withAudio, const VideoFiles& files) {
    closeEncoder(encoder);
    const int encoded = waitFor(encoder.pid);
    Mp4Outcome outcome;
    if (encoded < 0 || interruptSignal()) {
        outcome.note = "no MP4: interrupted";
    } else if (videoBroken || !WIFEXITED(encoded) || WEXITSTATUS(encoded) != 0) {
        outcome.note = "no MP4: ffmpeg stopped while encoding the frames (" + howItEnded(encoded, encoder.log) + ")";
    } else if (withAudio) {
        std::FILE* log = std::tmpfile();
        int error = 0;
        const pid_t muxer = spawnFfmpeg({"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                         files.videoPart.string(), "-i", files.wav.string(), "-c:v", "copy", "-c:a",
                                         "aac", "-aac_coder", "fast", "-b:a", "192k", "-f", "mp4",
                                         files.mp4Part.string()},
                                        -1, log, error);
        const int muxed = muxer < 0 ? -1 : waitFor(muxer);
        if (muxer < 0)
            outcome.note = std::string("no MP4: ffmpeg could not be started again: ") + std::strerror(error);
        else if (muxed < 0 || interruptSignal())
            outcome.note = "no MP4: interrupted";
        else if (!WIFEXITED(muxed) || WEXITSTATUS(muxed) != 0)
            outcome.note = "no MP4: ffmpeg could not mux the sound in (" + howItEnded(muxed, log) + ")";
        else
            outcome.made = true;
        if (log) std::fclose(log);
        if (outcome.made) {
            std::error_code renamed;
            fs::rename(files.mp4Part, files.mp4, renamed);
            if (renamed) outcome = {false, "no MP4: " + files.mp4.string() + ": " + renamed.message()};
        }
    } else {
        std::error_code renamed;
        fs::rename(files.videoPart, files.mp4, renamed);
        outcome = renamed ? Mp4Outcome{false, "no MP4: " + files.mp4.string() + ": " + renamed.message()}
                          : Mp4Outcome{true, {}};
    }
    releaseEncoder(encoder);
    removeParts(files);
    if (outcome.made) outcome.note = "MP4 written to " + files.mp4.string();
    return outcome;
}

void abandonVideo(VideoEncoder& encoder, const VideoFiles& files) {
    if (encoder.pid > 0) {
        closeEncoder(encoder);
        ::kill(encoder.pid, SIGTERM);
        int status = 0;
        while (::waitpid(encoder.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    releaseEncoder(encoder);
    removeParts(files);
}

} // namespace capture
