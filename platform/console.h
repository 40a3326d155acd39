// The console the DOS program wrote its closing lines to: standard output, which is the terminal
// when the show is started from one.
#pragma once

namespace platform {

// Clears the terminal and puts the cursor at the top left, when standard output is a terminal;
// otherwise does nothing, so a redirected output holds only the lines.
void clearTextScreen();

// Writes the text and a line end to standard output and flushes it.
void writeConsoleLine(const char* text);

// A line that helps the reader of a closing line (which file, what to do next), never one of the
// program's own lines: under them in the show's window when it holds the text screen, otherwise
// on standard error; standard output keeps only the lines.
void writeConsoleNote(const char* text);

// After the closing lines of an exit on an error: where they would vanish with the program (a
// console window that the program's own start opened, as a double-click does), says "Press any
// key to close." and waits for a key, Ctrl+C or a signal; anywhere else returns at once.
void holdClosingLines();

} // namespace platform
