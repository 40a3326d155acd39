// The key decoder for terminal input. A terminal sends cursor and function keys as escape
// sequences (CSI "ESC [", SS3 "ESC O", the Linux console's "ESC [ ["), which arrive split or joined
// with other keys in any way; Esc alone is told from their start only by the timeout.
#include "platform/terminal/key_decoder.h"

#include "platform/terminal/cp437.h"
#include "platform/textscreen.h"

#include <array>

namespace platform {
namespace {

enum class Stage : std::uint8_t {
    Plain,     // between keys
    Escape,    // after ESC
    Csi,       // after ESC [, reading parameters up to the final byte
    Console,   // after ESC [ [, one letter follows (Linux console F1-F5)
    Ss3,       // after ESC O, one final byte follows
    Utf8,      // inside a multi-byte UTF-8 character
};

// Where the decoder is in a sequence.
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

void emit(std::uint16_t key) {
    if (queueCount == queue.size()) return; // a reader that never takes keys loses the newest
    queue[(queueHead + queueCount) % queue.size()] = key;
    ++queueCount;
}

constexpr std::uint16_t extended(std::uint8_t scan) { return std::uint16_t(KeyExtended + scan); }

// Final letters of CSI and SS3 sequences: arrows, Home, End, keypad 5, F1-F4, Shift+Tab.
std::uint16_t letterKey(std::uint8_t final) {
    switch (final) {
    case 'A': return KeyUp;
    case 'B': return KeyDown;
    case 'C': return KeyRight;
    case 'D': return KeyLeft;
    case 'E': return extended(0x4C);
    case 'F': return extended(0x4F);
    case 'H': return extended(0x47);
    case 'P': return extended(0x3B);
    case 'Q': return extended(0x3C);
    case 'R': return extended(0x3D);
    case 'S': return extended(0x3E);
    case 'Z': return extended(0x0F);
    default: return 0;
    }
}

// ESC [ n ~: editing keys and F1-F12 by number.
std::uint16_t tildeKey(int number) {
    switch (number) {
    case 1: case 7: return extended(0x47);           // Home
    case 2: return extended(0x52);                   // Insert
    case 3: return extended(0x53);                   // Delete
    case 4: case 8: return extended(0x4F);           // End
    case 5: return extended(0x49);                   // Page Up
    case 6: return extended(0x51);                   // Page Down
    case 11: case 12: case 13: case 14: case 15:     // F1-F5
        return extended(std::uint8_t(0x3B + number - 11));
    case 17: case 18: case 19: case 20: case 21:     // F6-F10
        return extended(std::uint8_t(0x40 + number - 17));
    case 23: return extended(0x85);                  // F11
    case 24: return extended(0x86);                  // F12
    default: return 0;
    }
}

void emitIfKnown(std::uint16_t key) {
    if (key) emit(key);
}

void plainByte(std::uint8_t byte) {
    const bool wasAfterCr = afterCr;
    afterCr = byte == '\r';
    if (byte == 0x1B) {
        stage = Stage::Escape;
    } else if (byte == 0x03) {
        emit(KeyInterrupt);
    } else if (byte == '\r') {
        emit(KeyEnter);
    } else if (byte == '\n') {
        if (!wasAfterCr) emit(KeyEnter);
    } else if (byte == 0x7F || byte == 0x08) {
        emit(KeyBackspace);
    } else if (byte == 0x00) {
        // Ctrl+Space and Ctrl+@ have no code of their own.
    } else if (byte < 0x80) {
        emit(byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        stage = Stage::Utf8;
        utf8Missing = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        utf8Value = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
    }
    // Stray continuation bytes and bytes that never start UTF-8 are dropped.
}

} // namespace

void resetKeyDecoder() {
    stage = Stage::Plain;
    csiNumber = 0;
    csiNumberDone = false;
    utf8Value = 0;
    utf8Missing = 0;
    afterCr = false;
    queueHead = 0;
    queueCount = 0;
}

void decodeKeyByte(std::uint8_t byte) {
    switch (stage) {
    case Stage::Plain:
        plainByte(byte);
        return;
    case Stage::Escape:
        afterCr = false;
        if (byte == '[') {
            stage = Stage::Csi;
            csiNumber = 0;
            csiNumberDone = false;
            return;
        }
        if (byte == 'O') {
            stage = Stage::Ss3;
            return;
        }
        // Esc followed by anything else is the Esc key, then that byte on its own (ESC ESC too).
        emit(KeyEsc);
        stage = Stage::Plain;
        plainByte(byte);
        return;
    case Stage::Csi:
        if (byte == '[' && csiNumber == 0 && !csiNumberDone) {
            stage = Stage::Console;
            return;
        }
        if (byte >= '0' && byte <= '9') {
            if (!csiNumberDone && csiNumber < 1000) csiNumber = csiNumber * 10 + (byte - '0');
            return;
        }
        if (byte >= 0x20 && byte <= 0x3F) { // ';', other parameter and intermediate bytes
            csiNumberDone = true;
            return;
        }
        stage = Stage::Plain;
        if (byte >= 0x40 && byte <= 0x7E) {
            // Modifiers (ESC [ 1 ; 5 A) are not told apart: the key is the key.
            emitIfKnown(byte == '~' ? tildeKey(csiNumber) : letterKey(byte));
            return;
        }
        // A byte that cannot be part of the sequence cuts it off and counts on its own.
        plainByte(byte);
        return;
    case Stage::Console:
        stage = Stage::Plain;
        if (byte >= 'A' && byte <= 'E') {
            emit(extended(std::uint8_t(0x3B + byte - 'A')));
        } else if (byte < 0x40 || byte > 0x7E) {
            plainByte(byte);
        }
        return;
    case Stage::Ss3:
        stage = Stage::Plain;
        if (byte == 'M') {
            emit(KeyEnter); // keypad Enter in application mode
        } else if (byte >= 0x40 && byte <= 0x7E) {
            emitIfKnown(letterKey(byte));
        } else {
            plainByte(byte);
        }
        return;
    case Stage::Utf8:
        if ((byte & 0xC0) != 0x80) {
            stage = Stage::Plain; // a broken character is dropped; the byte starts afresh
            plainByte(byte);
            return;
        }
        utf8Value = utf8Value << 6 | (byte & 0x3F);
        if (--utf8Missing > 0) return;
        stage = Stage::Plain;
        if (const int code = unicodeToCp437(utf8Value); code >= 0) emit(std::uint16_t(code));
        return;
    }
}

void decodeKeyTimeout() {
    if (stage == Stage::Escape) emit(KeyEsc);
    stage = Stage::Plain;
}

bool keyDecoderPending() { return stage != Stage::Plain; }

bool takeDecodedKey(std::uint16_t& key) {
    if (queueCount == 0) return false;
    key = queue[queueHead];
    queueHead = (queueHead + 1) % queue.size();
    --queueCount;
    return true;
}

} // namespace platform
