// Bytes from a terminal (or a pipe) turned into the key codes of the DOS key input: escape
// sequences of cursor and function keys become 256 plus the PC scan code, UTF-8 characters their
// code page 437 code, DEL and BS Backspace, CR and LF Enter, and the byte 03h (Ctrl+C) KeyInterrupt.
#pragma once

#include <cstdint>

namespace platform {

// No bytes pending, no keys decoded.
void resetKeyDecoder();

// One byte as it was read.
void decodeKeyByte(std::uint8_t byte);

// No further byte came within the escape timeout (or the input ended): a pending lone Esc becomes
// the Esc key; a cut-off escape sequence or UTF-8 character is dropped.
void decodeKeyTimeout();

// True while bytes wait for the rest of a sequence; the reader then waits only the timeout.
bool keyDecoderPending();

// The next decoded key, oldest first; false when none is waiting.
bool takeDecodedKey(std::uint16_t& key);

// How long a lone Esc waits for the rest of a sequence.
inline constexpr int EscapeTimeoutMs = 25;

} // namespace platform
