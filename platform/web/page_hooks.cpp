// What the page asks of the program outside the show's own calls: text memory (which the page
// reads to put the setup dialog into words) and, for the browser tests, the retrace count.
#include "platform/textscreen.h"
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>

extern "C" {

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vartelio_text_memory() { return platform::textMemory(); }

EMSCRIPTEN_KEEPALIVE double vartelio_retraces() { return double(platform::web::retraceCount()); }
}
