// Windows twin: tools/capture/process_windows.cpp.
// ffmpeg as a child process on POSIX: posix_spawnp with its arguments as they are (no shell),
// waitpid polled so that an interrupt ends the wait, SIGTERM to end it early.
#include "tools/capture/process.h"

#include "tools/capture/interrupt.h"
#include "tools/capture/video.h"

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
#include <filesystem>
#include <thread>

// Finds ffmpeg on PATH, starts it with a descriptor or /dev/null as its standard input, and
// collects its exit status. openFramePipe makes both pipe ends close-on-exec, so the child sees
// only the copy that spawnFfmpeg duplicates onto its standard input. The process id from
// spawnFfmpeg then goes to waitFor or endProcess, and either one reaps the child. waitFor itself
// calls endProcess when an interrupt arrives while the child runs.
extern char** environ;

namespace capture {

bool ffmpegInstalled() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // After the last colon find gives npos, which min turns into the string's length, so the
        // last directory is still tried. With "/a::/b" the loop tries /a, skips the empty entry,
        // tries /b, then start is 7, past the size of 6.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / "ffmpeg").c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool openFramePipe(int& readEnd, int& writeEnd, std::string& problem) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

pid_t spawnFfmpeg(const std::vector<std::string>& arguments, int input, std::FILE* log, std::string& problem) {
    std::vector<char*> argv;
    std::string name = "ffmpeg";
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    // argv points into these copies, so they must stay alive and unchanged until posix_spawnp
    // returns.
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
    // posix_spawnp returns the error number itself, so the reason comes from that value and not
    // from errno.
    const int error = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) problem = std::strerror(error);
    return error == 0 ? pid : -1;
}

ProcessEnd waitFor(pid_t process) {
    for (;;) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs, which leads to the sleep
        // below.
        const pid_t done = ::waitpid(process, &status, WNOHANG);
        if (done == process) {
            ProcessEnd end;
            end.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            end.how = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                          : "exit status " + std::to_string(WEXITSTATUS(status));
            return end;
        }
        if ((done < 0 && errno != EINTR) || interruptSignal()) {
            if (done >= 0) endProcess(process);
            ProcessEnd end;
            end.interrupted = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void endProcess(pid_t process) {
    ::kill(process, SIGTERM);
    int status = 0;
    // This wait blocks until the child is gone; a signal that cuts it short only starts it again,
    // so no zombie is left.
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace capture
