// Text memory and the BIOS cursor, shared by the terminal and the headless text screen.
#include "platform/common/text_state.h"

namespace platform {
namespace {

std::array<std::uint8_t, TextBytes> textBytes{};
text::Cursor biosCursor;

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

} // namespace text

std::uint8_t* textMemory() { return textBytes.data(); }

void setTextCursor(std::uint8_t column, std::uint8_t row) { biosCursor = {column, row}; }

} // namespace platform
