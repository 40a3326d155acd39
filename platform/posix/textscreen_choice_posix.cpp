// Windows twin: platform/windows/textscreen_choice_windows.cpp.
// The window build's text screen and console: the terminal's, or the show's window when no
// terminal can show them. The choice is made when the screen first opens and kept for the run:
//   - standard input or standard output is a terminal: the terminal, as always;
//   - standard input is a pipe, a file or a socket: the terminal's screen, its keys from there;
//   - otherwise, with no controlling terminal and a desktop to open a window on (DISPLAY or
//     WAYLAND_DISPLAY, and no invisible SDL_VIDEODRIVER): the show's window;
//   - anything else, or a window that cannot open: the terminal's screen, as always.
#include "platform/sdl/text_window.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/console.h"
#include "platform/textscreen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

bool keysFromAPipe() {
    struct stat input {};
    if (fstat(STDIN_FILENO, &input) != 0) return false;
    return S_ISFIFO(input.st_mode) || S_ISREG(input.st_mode) || S_ISSOCK(input.st_mode);
}

bool controllingTerminal() {
    const int device = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device < 0) return false;
    close(device);
    return true;
}

bool desktopToShowAWindow() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        const std::string_view name(driver);
        if (name.find("offscreen") != name.npos || name.find("dummy") != name.npos) return false;
    }
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

using Screen = sdl::TextScreenChoice;

Screen choose() {
    if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || keysFromAPipe() || controllingTerminal()) return Screen::Terminal;
    return desktopToShowAWindow() ? Screen::Window : Screen::Terminal;
}

bool inWindow() { return sdl::textScreenChoice() == Screen::Window; }

} // namespace

void sdl::chooseTextScreen() {
    if (sdl::textScreenChoice() == Screen::NotChosen) sdl::textScreenChoice() = choose();
}

void openTextScreen() {
    sdl::chooseTextScreen();
    // A desktop that cannot be reached leaves the terminal's screen, whose input then ends at once.
    if (inWindow() && !sdl::openTextWindow()) sdl::textScreenChoice() = Screen::Terminal;
    if (!inWindow()) tty::openTextScreen();
}

void closeTextScreen() {
    if (inWindow()) sdl::closeTextWindow();
    else tty::closeTextScreen();
}

bool textScreenOpen() { return inWindow() ? sdl::textWindowOpen() : tty::textScreenOpen(); }

std::uint16_t readTextKey() { return inWindow() ? sdl::readWindowKey() : tty::readTextKey(); }

// In the window the lines also go to standard output, for the record (the desktop's log).
void clearTextScreen() {
    if (inWindow()) sdl::clearTextWindow();
    else tty::clearTextScreen();
}

void writeConsoleLine(const char* text) {
    if (inWindow()) sdl::writeWindowLine(text);
    tty::writeConsoleLine(text);
}

void writeConsoleNote(const char* text) {
    if (inWindow()) sdl::writeWindowLine(text);
    std::fprintf(stderr, "%s\n", text);
}

// A terminal keeps the lines; the window holds its own at the program's end (text_window.cpp).
void holdClosingLines() {}

} // namespace platform
