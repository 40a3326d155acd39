// POSIX twin: platform/posix/textscreen_choice_posix.cpp.
// The window build's text screen and console on Windows: always the console's. A console program
// always has one, the one it was started from or the one Windows opens for it when it is
// double-clicked, so the show's window never stands in for it.
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/sdl/text_window.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/textscreen.h"

#include <windows.h>

#include <cstdio>

namespace platform {

void sdl::chooseTextScreen() { sdl::textScreenChoice() = sdl::TextScreenChoice::Terminal; }

void openTextScreen() { tty::openTextScreen(); }
void closeTextScreen() { tty::closeTextScreen(); }
bool textScreenOpen() { return tty::textScreenOpen(); }
std::uint16_t readTextKey() { return tty::readTextKey(); }
void clearTextScreen() { tty::clearTextScreen(); }
void writeConsoleLine(const char* text) { tty::writeConsoleLine(text); }
void writeConsoleNote(const char* text) { std::fprintf(stderr, "%s\n", text); }

// A console whose only process is this one, with a window of its own on the screen, was opened by
// this start (Explorer's double-click): it closes with the program. A console started from, and a
// Unix terminal under wine (its console window is never shown), keep the lines.
void holdClosingLines() {
    DWORD processes[2];
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const HWND window = GetConsoleWindow();
    if (GetConsoleProcessList(processes, 2) != 1 || !window || !IsWindowVisible(window) || !GetConsoleMode(input, &mode)) return;
    std::fputs("Press any key to close.", stderr);
    std::fflush(stderr);
    FlushConsoleInputBuffer(input);
    while (!pendingSignal()) {
        if (WaitForSingleObject(input, 100) != WAIT_OBJECT_0) continue;
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(input, &record, 1, &count)) return;
        if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            switch (record.Event.KeyEvent.wVirtualKeyCode) {
            case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
            case VK_LWIN: case VK_RWIN: break;
            default: return;
            }
        }
    }
}

} // namespace platform
