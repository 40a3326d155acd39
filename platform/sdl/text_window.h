// The 80x25 text screen drawn in the show's window, for a program that has no terminal to show it
// on (started from the desktop's menu): the same text memory, the same DOS key codes, and the
// console's lines written into it as DOS writes them over the screen.
#pragma once

#include <cstdint>

namespace platform::sdl {

// Opens the show's window (the one the show then goes on in) and shows text memory in it. False,
// with the display's line on standard error, when there is no window to be had.
bool openTextWindow();
// Stops taking keys; text memory stays in the window until the show's mode set.
void closeTextWindow();
bool textWindowOpen();
// Shows text memory, then waits for a key in the window: a character typed (code page 437), a DOS
// key code, or KeyInterrupt for Ctrl+C, the window's close button, SIGINT or SIGTERM.
std::uint16_t readWindowKey();

// The console in the window: the mode 3 clear, and a line at the cursor. A line written while the
// window shows text memory is held there at the program's end until a key or the close button.
void clearTextWindow();
void writeWindowLine(const char* line);

// Which text screen this run uses: chosen at its first open (textscreen_choice_posix.cpp and its
// Windows twin), kept to the end.
enum class TextScreenChoice { NotChosen, Terminal, Window };
TextScreenChoice& textScreenChoice();

// True when the window shows the text screen, so that a mode 3 set keeps it open.
bool textModeInWindow();
// At a mode 3 set with the show's window open: true, the window kept for the text screen, when
// the run's text screen is (or, chosen now, becomes) the window, so that the lines of an exit
// are read where the show was; false when the window is to close.
bool keepWindowForText();
// Makes the choice of text screen when it is not made yet (textscreen_choice_posix.cpp and its
// Windows twin).
void chooseTextScreen();
// Told of every mode set: mode 3 shows text memory in the window (cleared, as the BIOS does).
void noteModeSet(std::uint8_t mode);

} // namespace platform::sdl
