// The colour text screen of mode 3 and the DOS key input, for the sound setup dialog: an 80x25
// buffer of (code page 437 character, attribute) cells that the dialog writes into, a BIOS-style
// cursor, and a blocking key read. The terminal build draws the buffer with ANSI sequences.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int TextColumns = 80;
inline constexpr int TextRows = 25;
inline constexpr int TextBytes = TextColumns * TextRows * 2;

// Key codes as DOS reports them: characters as themselves, extended keys as 256 plus the scan code.
inline constexpr std::uint16_t KeyBackspace = 8;
inline constexpr std::uint16_t KeyEnter = 13;
inline constexpr std::uint16_t KeyEsc = 27;
inline constexpr std::uint16_t KeyExtended = 256;
inline constexpr std::uint16_t KeyUp = KeyExtended + 0x48;
inline constexpr std::uint16_t KeyDown = KeyExtended + 0x50;
inline constexpr std::uint16_t KeyLeft = KeyExtended + 0x4B;
inline constexpr std::uint16_t KeyRight = KeyExtended + 0x4D;

// Answered by readTextKey instead of a key when Ctrl+C was typed or SIGINT/SIGTERM arrived;
// pendingSignal() then names the signal (0 for a typed Ctrl+C, which counts as SIGINT).
inline constexpr std::uint16_t KeyInterrupt = 0xFFFF;

// Takes over the text screen: text memory becomes blanks in attribute 07h, the cursor goes to the
// top left, and from now on the terminal (when standard output is one) shows text memory.
void openTextScreen();

// Gives the terminal back as it was found: cooked mode, echo, cursor shown, colours reset, the
// normal screen. Does nothing when the text screen is not open; safe to call at any time.
void closeTextScreen();

bool textScreenOpen();

// Text memory as at segment B800h: cell (column, row), both from 0, is the two bytes at
// (row * 80 + column) * 2, character first, attribute second.
std::uint8_t* textMemory();

// The BIOS cursor of page 0, 0-based. Inside the 80x25 screen it is shown there; anywhere else
// (a row of 25 or more, a column of 80 or more) it is out of sight.
void setTextCursor(std::uint8_t column, std::uint8_t row);

// Shows text memory as it stands, then waits for a key and answers its code: a character 1..255
// (code page 437), 256 plus the scan code of an extended key, or KeyInterrupt.
std::uint16_t readTextKey();

} // namespace platform
