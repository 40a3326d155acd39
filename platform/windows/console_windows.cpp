// The console on Windows: the mode 3 clear through the console's own calls (its virtual-terminal
// mode may be off again by then), plain lines on standard output, whose text mode gives CR LF.
#include "platform/console.h"

#include <windows.h>

#include <cstdio>

namespace platform {

void clearTextScreen() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return; // not a console: the lines alone
    std::fflush(stdout);
    const DWORD cells = DWORD(info.dwSize.X) * DWORD(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(output, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(output, info.wAttributes, cells, COORD{0, 0}, &done);
    SetConsoleCursorPosition(output, COORD{0, 0});
}

void writeConsoleLine(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // A line that cannot be written (a pipe whose reader has gone, a full disk) is let go; the next
    // one is tried afresh.
    std::clearerr(stdout);
}

} // namespace platform
