// What the page asks of the program outside the show's own calls: the start screen it shows
// before the program runs, and, for the browser tests, text memory and the retrace count.
#include "platform/textscreen.h"
#include "platform/common/text_state.h"
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>

#include <cstring>

namespace {

void writeCentred(int row, const char* text, std::uint8_t attribute) {
    auto& cells = platform::text::memory();
    const int length = int(std::strlen(text));
    const int column = (platform::TextColumns - length) / 2;
    for (int i = 0; i < length; ++i) {
        const std::size_t cell = std::size_t(row * platform::TextColumns + column + i) * 2;
        cells[cell] = std::uint8_t(text[i]);
        cells[cell + 1] = attribute;
    }
}

} // namespace

extern "C" {

// The screen that asks for the gesture a browser wants before it plays sound.
EMSCRIPTEN_KEEPALIVE void vartelio_start_screen() {
    platform::text::setTextModeState();
    platform::setTextCursor(0, platform::TextRows); // out of sight
    writeCentred(10, "vartelio", 0x0F);
    writeCentred(13, "Press any key or click to start the show", 0x07);
    writeCentred(15, "Esc ends it", 0x08);
    platform::web::showTextScreen();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vartelio_text_memory() { return platform::textMemory(); }

EMSCRIPTEN_KEEPALIVE double vartelio_retraces() { return double(platform::web::retraceCount()); }
}
