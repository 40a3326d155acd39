// An X server of the test's own (Xvfb) on a display number it picks itself, so that tests running
// side by side never share one; ended with the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testfiles {

struct XServer {
    pid_t pid = -1;
    std::string display;

    bool start(const char* screen = "640x480x24") {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) return false;
        pid = fork();
        if (pid == 0) {
            const int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            dup2(numberPipe[1], 9);
            execlp("Xvfb", "Xvfb", "-displayfd", "9", "-screen", "0", screen, "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(numberPipe[1]);
        std::string number;
        char c = 0;
        while (read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
        close(numberPipe[0]);
        display = ":" + number;
        return !number.empty();
    }
    ~XServer() {
        if (pid <= 0) return;
        kill(pid, SIGCONT);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

} // namespace testfiles
