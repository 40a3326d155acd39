// POSIX twin: platform/posix/console_posix.cpp.
// The console's mode 3 clear on Windows, through the console's own calls: its virtual-terminal
// mode is off (console_line.cpp writes the lines).
#include "platform/console.h"
#include "platform/terminal/terminal_screen.h"

#include <windows.h>

#include <cstdio>

namespace platform {

void tty::clearTextScreen() {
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

} // namespace platform
