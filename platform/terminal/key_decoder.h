// Bytes from a terminal (or a pipe) turned into the key codes of the DOS key input: escape
// sequences of cursor and function keys become 256 plus the PC scan code, UTF-8 characters their
// code page 437 code, DEL and BS Backspace, CR and LF Enter, and the byte 03h (Ctrl+C) KeyInterrupt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// One decoder's state, fresh as made: no bytes pending, no keys decoded. Its reader owns it.
struct KeyDecoder {
    enum class Stage : std::uint8_t {
        Plain,   // between keys
        Escape,  // after ESC
        Csi,     // after ESC [, reading parameters up to the final byte
        Console, // after ESC [ [, one letter follows (Linux console F1-F5)
        Ss3,     // after ESC O, one final byte follows
        Utf8,    // inside a multi-byte UTF-8 character
    };
    Stage stage = Stage::Plain;
    // First number of a CSI sequence's parameters (as in ESC [ 1 5 ~), and whether a ';' ended it.
    int csiNumber = 0;
    bool csiNumberDone = false;
    // The UTF-8 character being assembled, and the continuation bytes it still needs.
    char32_t utf8Value = 0;
    int utf8Missing = 0;
    // The previous byte was CR, so a LF right after it belongs to the same Enter.
    bool afterCr = false;
    // Decoded keys not yet taken, as a ring.
    std::array<std::uint16_t, 16> queue{};
    std::size_t queueHead = 0;
    std::size_t queueCount = 0;
};

// One byte as it was read.
void decodeKeyByte(KeyDecoder& decoder, std::uint8_t byte);

// No further byte came within the escape timeout (or the input ended): a pending lone Esc becomes
// the Esc key; a cut-off escape sequence or UTF-8 character is dropped.
void decodeKeyTimeout(KeyDecoder& decoder);

// True while bytes wait for the rest of a sequence; the reader then waits only the timeout.
bool keyDecoderPending(const KeyDecoder& decoder);

// The next decoded key, oldest first; false when none is waiting.
bool takeDecodedKey(KeyDecoder& decoder, std::uint16_t& key);

// The next key of the bytes read so far, `bytes` fed from `at` on until one is complete (`at`
// moves past what was fed); false when they are used up first.
bool nextKeyOf(KeyDecoder& decoder, std::span<const std::uint8_t> bytes, std::size_t& at, std::uint16_t& key);

// How long a lone Esc waits for the rest of a sequence.
inline constexpr int EscapeTimeoutMs = 25;

} // namespace platform
