// ffmpeg as a child process, the host's part of the MP4: started with its arguments as they are
// (no shell), fed through a pipe, waited for with every wait ended early by an interrupt.
// process_posix.cpp does it with posix_spawn and waitpid; Windows has its own twin.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace capture {

// A pipe for the frames: both ends kept from any child but the one each is given to.
bool openFramePipe(int& readEnd, int& writeEnd, std::string& problem);

// Starts ffmpeg with these arguments; its standard input is the descriptor `input` (nothing to
// read when -1) and its standard error goes to `log` (when not null). Answers the process, or -1
// with the reason in `problem`.
pid_t spawnFfmpeg(const std::vector<std::string>& arguments, int input, std::FILE* log, std::string& problem);

struct ProcessEnd {
    bool interrupted = false; // the capture was interrupted: the process was ended first
    bool succeeded = false;   // it exited with status 0
    std::string how;          // "exit status 1", "killed by signal 9"
};

// Waits for the process to end.
ProcessEnd waitFor(pid_t process);

// Ends the process at once and waits for it.
void endProcess(pid_t process);

} // namespace capture
