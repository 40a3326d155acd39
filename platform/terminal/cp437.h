// Code page 437, the character set of the PC's text screen, against Unicode: every one of the 256
// codes has a visible glyph (the control codes 01h-1Fh and 7Fh have their graphic shapes).
#pragma once

#include <cstdint>

namespace platform {

// The Unicode character the text screen shows for a code; 00h shows as a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// The code of a typed Unicode character, 20h..FFh, or -1 when code page 437 has none. The graphic
// shapes of 01h-1Fh are not answered: those codes are control keys on the key input.
int unicodeToCp437(char32_t character);

// Appends the UTF-8 bytes of a character to out (at most 4); answers the count.
int encodeUtf8(char32_t character, char* out);

} // namespace platform
