// What the page asks of the program outside the show's own calls: text memory (which the page
// reads to put the setup dialog into words), the player's commands and its bar's figures, and,
// for the browser tests, the retrace count.
#include "platform/player.h"
#include "platform/textscreen.h"
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>

#include <cstring>

extern "C" {

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vartelio_text_memory() { return platform::textMemory(); }

EMSCRIPTEN_KEEPALIVE double vartelio_retraces() { return double(platform::web::retraceCount()); }

// A command of the player (platform::Command's number), with a moment for a seek or a level for
// the volume; taken by the show after its frame.
EMSCRIPTEN_KEEPALIVE void vartelio_command(int what, const char* when, int level) {
    platform::PlayerCommand command;
    command.what = platform::Command(what);
    if (when) std::strncpy(command.when.data(), when, command.when.size() - 1);
    command.level = level;
    platform::pushCommand(command);
}

// The player's bar as it stands: the figures for the page's own bar.
EMSCRIPTEN_KEEPALIVE double vartelio_elapsed_ms() { return double(platform::shownBar().elapsedNs) / 1e6; }
EMSCRIPTEN_KEEPALIVE double vartelio_length_ms() { return double(platform::shownBar().lengthNs) / 1e6; }
EMSCRIPTEN_KEEPALIVE int vartelio_scene() { return platform::shownBar().scene; }
EMSCRIPTEN_KEEPALIVE int vartelio_paused() { return platform::shownBar().paused ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int vartelio_volume() { return platform::shownBar().muted ? 0 : platform::shownBar().volume; }
}
