// POSIX twin: platform/posix/textscreen_choice_posix.cpp.
// The window build's text screen and console on Windows: always the console's. A console program
// always has one, the one it was started from or the one Windows opens for it when it is
// double-clicked, so the show's window never stands in for it.
#include "platform/console.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/textscreen.h"

namespace platform {

void openTextScreen() { tty::openTextScreen(); }
void closeTextScreen() { tty::closeTextScreen(); }
bool textScreenOpen() { return tty::textScreenOpen(); }
std::uint16_t readTextKey() { return tty::readTextKey(); }
void clearTextScreen() { tty::clearTextScreen(); }
void writeConsoleLine(const char* text) { tty::writeConsoleLine(text); }

} // namespace platform
