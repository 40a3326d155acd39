// The window build's text screen and console: the terminal's, or the show's window when no
// terminal can show them. The choice is made when the screen first opens and kept for the run:
//   - standard input or standard output is a terminal: the terminal, as always;
//   - standard input is a pipe, a file or a socket: the terminal's screen, its keys from there;
//   - otherwise, with no controlling terminal and a desktop to open a window on (DISPLAY or
//     WAYLAND_DISPLAY, and no invisible SDL_VIDEODRIVER): the show's window;
//   - anything else: the terminal's screen, as always.
#include "platform/sdl/text_window.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/console.h"
#include "platform/textscreen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

enum class Screen { NotChosen, Terminal, Window };
// The text screen this run uses, chosen at the first open.
Screen chosen = Screen::NotChosen;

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
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    close(tty);
    return true;
}

bool desktopToShowAWindow() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        const std::string_view name(driver);
        if (name.find("offscreen") != name.npos || name.find("dummy") != name.npos) return false;
    }
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

Screen choose() {
    if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || keysFromAPipe() || controllingTerminal()) return Screen::Terminal;
    return desktopToShowAWindow() ? Screen::Window : Screen::Terminal;
}

} // namespace

void openTextScreen() {
    if (chosen == Screen::NotChosen) chosen = choose();
    if (chosen == Screen::Window) sdl::openTextWindow();
    else terminal::openTextScreen();
}

void closeTextScreen() {
    if (chosen == Screen::Window) sdl::closeTextWindow();
    else terminal::closeTextScreen();
}

bool textScreenOpen() { return chosen == Screen::Window ? sdl::textWindowOpen() : terminal::textScreenOpen(); }

std::uint16_t readTextKey() { return chosen == Screen::Window ? sdl::readWindowKey() : terminal::readTextKey(); }

// In the window the lines also go to standard output, for the record (the desktop's log).
void clearTextScreen() {
    if (chosen == Screen::Window) sdl::clearTextWindow();
    else terminal::clearTextScreen();
}

void writeConsoleLine(const char* text) {
    if (chosen == Screen::Window) sdl::writeWindowLine(text);
    terminal::writeConsoleLine(text);
}

} // namespace platform
