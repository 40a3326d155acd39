// The key decoder for terminal input. A terminal sends cursor and function keys as escape
// sequences (CSI "ESC [", SS3 "ESC O", the Linux console's "ESC [ ["), which arrive split or joined
// with other keys in any way; Esc alone is told from their start only by the timeout.
#include "platform/terminal/key_decoder.h"

#include "platform/terminal/cp437.h"
#include "platform/textscreen.h"

namespace platform {
namespace {

using Stage = KeyDecoder::Stage;

void emit(KeyDecoder& d, std::uint16_t key) {
    if (d.queueCount == d.queue.size()) return; // a reader that never takes keys loses the newest
    d.queue[(d.queueHead + d.queueCount) % d.queue.size()] = key;
    ++d.queueCount;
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

void emitIfKnown(KeyDecoder& d, std::uint16_t key) {
    if (key) emit(d, key);
}

void plainByte(KeyDecoder& d, std::uint8_t byte) {
    const bool wasAfterCr = d.afterCr;
    d.afterCr = byte == '\r';
    if (byte == 0x1B) {
        d.stage = Stage::Escape;
    } else if (byte == 0x03) {
        emit(d, KeyInterrupt);
    } else if (byte == '\r') {
        emit(d, KeyEnter);
    } else if (byte == '\n') {
        if (!wasAfterCr) emit(d, KeyEnter);
    } else if (byte == 0x7F || byte == 0x08) {
        emit(d, KeyBackspace);
    } else if (byte == 0x00) {
        // Ctrl+Space and Ctrl+@ have no code of their own.
    } else if (byte < 0x80) {
        emit(d, byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        d.stage = Stage::Utf8;
        d.utf8Missing = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        d.utf8Value = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
    }
    // Stray continuation bytes and bytes that never start UTF-8 are dropped.
}

} // namespace

void decodeKeyByte(KeyDecoder& d, std::uint8_t byte) {
    switch (d.stage) {
    case Stage::Plain:
        plainByte(d, byte);
        return;
    case Stage::Escape:
        d.afterCr = false;
        if (byte == '[') {
            d.stage = Stage::Csi;
            d.csiNumber = 0;
            d.csiNumberDone = false;
            return;
        }
        if (byte == 'O') {
            d.stage = Stage::Ss3;
            return;
        }
        // Esc followed by anything else is the Esc key, then that byte on its own (ESC ESC too).
        emit(d, KeyEsc);
        d.stage = Stage::Plain;
        plainByte(d, byte);
        return;
    case Stage::Csi:
        if (byte == '[' && d.csiNumber == 0 && !d.csiNumberDone) {
            d.stage = Stage::Console;
            return;
        }
        if (byte >= '0' && byte <= '9') {
            if (!d.csiNumberDone && d.csiNumber < 1000) d.csiNumber = d.csiNumber * 10 + (byte - '0');
            return;
        }
        if (byte >= 0x20 && byte <= 0x3F) { // ';', other parameter and intermediate bytes
            d.csiNumberDone = true;
            return;
        }
        d.stage = Stage::Plain;
        if (byte >= 0x40 && byte <= 0x7E) {
            // Modifiers (ESC [ 1 ; 5 A) are not told apart: the key is the key.
            emitIfKnown(d, byte == '~' ? tildeKey(d.csiNumber) : letterKey(byte));
            return;
        }
        // A byte that cannot be part of the sequence cuts it off and counts on its own.
        plainByte(d, byte);
        return;
    case Stage::Console:
        d.stage = Stage::Plain;
        if (byte >= 'A' && byte <= 'E') {
            emit(d, extended(std::uint8_t(0x3B + byte - 'A')));
        } else if (byte < 0x40 || byte > 0x7E) {
            plainByte(d, byte);
        }
        return;
    case Stage::Ss3:
        d.stage = Stage::Plain;
        if (byte == 'M') {
            emit(d, KeyEnter); // keypad Enter in application mode
        } else if (byte >= 0x40 && byte <= 0x7E) {
            emitIfKnown(d, letterKey(byte));
        } else {
            plainByte(d, byte);
        }
        return;
    case Stage::Utf8:
        if ((byte & 0xC0) != 0x80) {
            d.stage = Stage::Plain; // a broken character is dropped; the byte starts afresh
            plainByte(d, byte);
            return;
        }
        d.utf8Value = d.utf8Value << 6 | (byte & 0x3F);
        if (--d.utf8Missing > 0) return;
        d.stage = Stage::Plain;
        if (const int code = unicodeToCp437(d.utf8Value); code >= 0) emit(d, std::uint16_t(code));
        return;
    }
}

void decodeKeyTimeout(KeyDecoder& d) {
    if (d.stage == Stage::Escape) emit(d, KeyEsc);
    d.stage = Stage::Plain;
}

bool keyDecoderPending(const KeyDecoder& d) { return d.stage != Stage::Plain; }

bool takeDecodedKey(KeyDecoder& d, std::uint16_t& key) {
    if (d.queueCount == 0) return false;
    key = d.queue[d.queueHead];
    d.queueHead = (d.queueHead + 1) % d.queue.size();
    --d.queueCount;
    return true;
}

bool nextKeyOf(KeyDecoder& decoder, std::span<const std::uint8_t> bytes, std::size_t& at, std::uint16_t& key) {
    for (;;) {
        if (takeDecodedKey(decoder, key)) return true;
        if (at >= bytes.size()) return false;
        decodeKeyByte(decoder, bytes[at++]);
    }
}

} // namespace platform
