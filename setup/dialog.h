// The pieces of the sound setup dialog: its screen (title, help line, the raised panel with the
// list frame), the list menu, the typed entry box, and the parsers of typed numbers.
#pragma once

#include <cstdint>

namespace setup {

// Text mode 3, the cursor out of sight, the blue screen with title, help line and panel.
void drawSetupScreen();

// Shows count items (at most 14 at a time) under the title, initial highlighted, and answers the
// index chosen with Enter, or -1 on Esc.
int listMenu(const char* title, const char* const* items, int count, int initial);

// Opens the entry box over the list and answers 1 on Enter, 0 on Esc; buffer (maximumLength + 1
// bytes) then holds the typed text, zero-terminated.
int inputBox(const char* prompt, int maximumLength, char* buffer);

// Hexadecimal / decimal digits to a value; -1 for text with any other character; "" gives 0.
std::int32_t parseHex(const char* text);
std::int32_t parseDecimal(const char* text);

} // namespace setup
