// The text screen and the console in the terminal, as one of the text screens a program can pick
// from: the operations of textscreen.h and console.h under names of their own. The window build's
// operations call these when the terminal (or a pipe) is the one to use.
#pragma once

#include <cstdint>

namespace platform::tty {

void openTextScreen();
void closeTextScreen();
bool textScreenOpen();
std::uint16_t readTextKey();

void clearTextScreen();
void writeConsoleLine(const char* text);

} // namespace platform::tty
