// The console on a Linux terminal: ANSI erase and home for the mode 3 clear, plain lines on
// standard output (the terminal turns the line feed into CR LF itself).
#include "platform/console.h"
#include "platform/terminal/terminal_screen.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

void tty::clearTextScreen() {
    if (!isatty(STDOUT_FILENO)) return;
    std::fputs("\x1b[2J\x1b[H", stdout);
    std::fflush(stdout);
}

void tty::writeConsoleLine(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // A line that cannot be written (a pipe whose reader has gone, a full disk) is let go; the next
    // one is tried afresh.
    std::clearerr(stdout);
}

} // namespace platform
