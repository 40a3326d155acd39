// Text memory and the BIOS cursor, shared by the terminal and the headless text screen.
#include "platform/common/text_state.h"

namespace platform {
namespace {

// Text memory at B800h and the BIOS cursor, for the whole run. Only the main loop touches them
// (the dialog writes, the text screens draw).
struct TextMode {
    std::array<std::uint8_t, TextBytes> memory{};
    text::Cursor cursor;
};
TextMode textMode;

} // namespace

namespace text {

std::array<std::uint8_t, TextBytes>& memory() { return textMode.memory; }
Cursor& cursor() { return textMode.cursor; }

void setTextModeState() {
    for (int i = 0; i < TextColumns * TextRows; ++i) {
        textMode.memory[i * 2] = ' ';
        textMode.memory[i * 2 + 1] = 0x07;
    }
    textMode.cursor = {};
}

} // namespace text

std::uint8_t* textMemory() { return textMode.memory.data(); }

void setTextCursor(std::uint8_t column, std::uint8_t row) { textMode.cursor = {column, row}; }

} // namespace platform
