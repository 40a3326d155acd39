// Text memory and the BIOS cursor, shared by the terminal and the headless text screen.
#include "platform/common/text_state.h"

#include <cstring>

namespace platform {
namespace {

std::array<std::uint8_t, TextBytes> textBytes{};
text::Cursor biosCursor;

void scrollUp() {
    std::memmove(textBytes.data(), textBytes.data() + TextColumns * 2, std::size_t(TextColumns * (TextRows - 1) * 2));
    for (int column = 0; column < TextColumns; ++column) textBytes[std::size_t((TextRows - 1) * TextColumns + column) * 2] = ' ';
}

void nextRow() {
    biosCursor.column = 0;
    if (++biosCursor.row >= TextRows) {
        scrollUp();
        biosCursor.row = TextRows - 1;
    }
}

} // namespace

namespace text {

std::array<std::uint8_t, TextBytes>& memory() { return textBytes; }
Cursor& cursor() { return biosCursor; }

void setTextModeState() {
    for (int i = 0; i < TextColumns * TextRows; ++i) {
        textBytes[i * 2] = ' ';
        textBytes[i * 2 + 1] = 0x07;
    }
    biosCursor = {};
}

void writeLine(const char* line) {
    if (biosCursor.row >= TextRows) {
        scrollUp();
        biosCursor = {0, TextRows - 1};
    }
    for (const char* c = line; *c; ++c) {
        if (biosCursor.column >= TextColumns) nextRow();
        textBytes[std::size_t(biosCursor.row * TextColumns + biosCursor.column) * 2] = std::uint8_t(*c);
        ++biosCursor.column;
    }
    nextRow();
}

} // namespace text

std::uint8_t* textMemory() { return textBytes.data(); }

void setTextCursor(std::uint8_t column, std::uint8_t row) { biosCursor = {column, row}; }

} // namespace platform
