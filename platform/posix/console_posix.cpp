// Windows twin: platform/windows/console_windows.cpp.
// The console's mode 3 clear on a Linux terminal: ANSI erase and home (console_line.cpp writes
// the lines).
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

} // namespace platform
