// The console in the page: lines written at the BIOS cursor into text memory, as DOS writes them
// (the cells keep their attributes; a line below the last row scrolls the screen up), shown on the
// canvas when the screen is in text mode, and copied to the browser's console for the record.
#include "platform/console.h"
#include "platform/display.h"
#include "platform/common/text_state.h"
#include "platform/web/web_platform.h"

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

void scrollUp() {
    auto& cells = text::memory();
    std::memmove(cells.data(), cells.data() + TextColumns * 2, std::size_t(TextColumns * (TextRows - 1) * 2));
    for (int column = 0; column < TextColumns; ++column) cells[std::size_t((TextRows - 1) * TextColumns + column) * 2] = ' ';
}

} // namespace

void clearTextScreen() {
    text::setTextModeState();
    if (web::currentMode() != ModeGraphics) web::showTextScreen();
}

void writeConsoleLine(const char* text) {
    auto& cells = text::memory();
    text::Cursor& cursor = text::cursor();
    // A cursor put out of sight (the dialog hides it below the screen) writes on the last row.
    if (cursor.row >= TextRows) {
        scrollUp();
        cursor = {0, TextRows - 1};
    }
    for (const char* c = text; *c; ++c) {
        if (cursor.column >= TextColumns) {
            cursor.column = 0;
            if (++cursor.row >= TextRows) { scrollUp(); cursor.row = TextRows - 1; }
        }
        cells[std::size_t(cursor.row * TextColumns + cursor.column) * 2] = std::uint8_t(*c);
        ++cursor.column;
    }
    cursor.column = 0;
    if (++cursor.row >= TextRows) { scrollUp(); cursor.row = TextRows - 1; }
    if (web::currentMode() != ModeGraphics) web::showTextScreen();
    std::puts(text);
    std::fflush(stdout);
}

} // namespace platform
