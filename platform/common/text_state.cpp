// Text memory and the BIOS cursor, shared by the terminal and the headless text screen.
#include "platform/common/text_state.h"

#include <cstring>

namespace platform {
namespace {

// Text memory at B800h and the BIOS cursor, for the whole run. Only the main loop touches them
// (the dialog writes, the text screens draw).
struct TextMode {
    std::array<std::uint8_t, TextBytes> memory{};
    text::Cursor cursor;
};
TextMode textMode;

void scrollUp() {
    std::memmove(textMode.memory.data(), textMode.memory.data() + TextColumns * 2, std::size_t(TextColumns * (TextRows - 1) * 2));
    for (int column = 0; column < TextColumns; ++column) textMode.memory[std::size_t((TextRows - 1) * TextColumns + column) * 2] = ' ';
}

void nextRow() {
    textMode.cursor.column = 0;
    if (++textMode.cursor.row >= TextRows) {
        scrollUp();
        textMode.cursor.row = TextRows - 1;
    }
}

} // namespace

namespace text {

std::array<std::uint8_t, TextBytes>& memory() { return textMode.memory; }
Cursor& cursor() { return textMode.cursor; }

void setTextModeState() {
    for (std::size_t i = 0; i < std::size_t(TextColumns * TextRows); ++i) {
        textMode.memory[i * 2] = ' ';
        textMode.memory[i * 2 + 1] = 0x07;
    }
    textMode.cursor = {};
}

void writeLine(const char* line) {
    if (textMode.cursor.row >= TextRows) {
        scrollUp();
        textMode.cursor = {0, TextRows - 1};
    }
    for (const char* c = line; *c; ++c) {
        if (textMode.cursor.column >= TextColumns) nextRow();
        textMode.memory[std::size_t(textMode.cursor.row * TextColumns + textMode.cursor.column) * 2] = std::uint8_t(*c);
        ++textMode.cursor.column;
    }
    nextRow();
}

} // namespace text

std::uint8_t* textMemory() { return textMode.memory.data(); }

void setTextCursor(std::uint8_t column, std::uint8_t row) { textMode.cursor = {column, row}; }

} // namespace platform
