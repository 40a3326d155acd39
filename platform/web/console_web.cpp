// The console in the page: lines written at the BIOS cursor into text memory, as DOS writes them
// (the cells keep their attributes; a line below the last row scrolls the screen up), shown on the
// canvas when the screen is in text mode, and copied to the browser's console for the record.
#include "platform/console.h"
#include "platform/display.h"
#include "platform/common/text_state.h"
#include "platform/web/web_platform.h"

#include <cstdio>

namespace platform {

void clearTextScreen() {
    text::setTextModeState();
    if (web::currentMode() != ModeGraphics) web::showTextScreen();
}

void writeConsoleLine(const char* text) {
    text::writeLine(text);
    if (web::currentMode() != ModeGraphics) web::showTextScreen();
    std::puts(text);
    std::fflush(stdout);
}

// The page says itself which file it is and how to set up again; the note goes to the browser's
// console, for the record.
void writeConsoleNote(const char* text) { std::fprintf(stderr, "%s\n", text); }

// The page keeps the lines on its canvas.
void holdClosingLines() {}

} // namespace platform
