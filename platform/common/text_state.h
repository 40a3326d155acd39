// What both text screens share: text memory and the BIOS cursor, as the terminal and the headless
// screen show them. The dialog itself reaches them only through textscreen.h.
#pragma once

#include "platform/textscreen.h"

#include <array>
#include <cstdint>

namespace platform::text {

struct Cursor {
    std::uint8_t column = 0, row = 0; // 0-based, page 0
};

std::array<std::uint8_t, TextBytes>& memory();
Cursor& cursor();

// What a mode 3 set leaves: blanks in attribute 07h, the cursor at the top left.
void setTextModeState();

// A console line as DOS writes it into text memory: at the cursor, the cells keeping their
// attributes, then to the start of the next row; a line below the last row scrolls the screen up.
// A cursor out of sight (the dialog hides it below the screen) writes on the last row.
void writeLine(const char* line);

} // namespace platform::text
