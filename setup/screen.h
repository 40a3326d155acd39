// The text-screen primitives of the sound setup dialog: the video BIOS mode and cursor calls,
// cells written into text memory, drawing strings, and the DOS key read. Positions are (column,
// row), both counted from 1; characters are code page 437 bytes.
#pragma once

#include "platform/textscreen.h"

#include <cstdint>

namespace setup {

// Key codes answered by readKey, as the platform's key input gives them.
using platform::KeyBackspace;
using platform::KeyDown;
using platform::KeyEnter;
using platform::KeyEsc;
using platform::KeyUp;

// Bytes of a drawing string (writeCoded).
inline constexpr std::uint8_t CodeEnd = 0x00;
inline constexpr std::uint8_t CodeAttribute = 0xFF; // followed by the attribute
inline constexpr std::uint8_t CodeRun = 0x7F;       // followed by a count and a character

// Sets a video mode, which clears the screen; mode 3 is the 80x25 colour text screen.
void setVideoMode(std::uint8_t mode);

// The cursor at (x, y); a position below the last row (y = 26) puts it out of sight.
void setCursor(int x, int y);

void fillBox(int x1, int y1, int x2, int y2, std::uint8_t attribute);

// width cells: the text, cut at the width, then blanks, all in the attribute.
void writeField(int x, int y, const char* text, std::uint8_t attribute, int width);

// Draws a drawing string (zero-terminated; FFh a sets the attribute, 7Fh n c draws a run, every
// other byte one cell; the attribute starts as 07h).
void writeCoded(int x, int y, const std::uint8_t* drawing);

void putChar(int x, int y, std::uint8_t character, std::uint8_t attribute);
void repeatChar(int x, int y, std::uint8_t character, std::uint8_t attribute, int n);

// Waits for a key: a character code 1..255, or 256 plus the scan code of an extended key.
// Ctrl+C, SIGINT and SIGTERM end the program here (128 + the signal number), nothing saved.
std::uint16_t readKey();

} // namespace setup
