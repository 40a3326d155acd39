// The console's closing lines: plain lines on standard output, flushed one by one (a terminal
// turns the line feed into CR LF itself, a Windows console's text mode does the same).
#include "platform/console.h"
#include "platform/terminal/terminal_screen.h"

#include <cstdio>

namespace platform {

void tty::writeConsoleLine(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // A line that cannot be written (a pipe whose reader has gone, a full disk) is let go; the next
    // one is tried afresh.
    std::clearerr(stdout);
}

} // namespace platform
