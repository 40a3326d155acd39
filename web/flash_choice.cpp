// The page's gentle choice: the box on its start screen turns the gentle show on or off, also
// while the setup dialog of a first visit runs, since the show reads it only when it begins.
#include "show/timeline.h"

#include <emscripten/emscripten.h>

extern "C" {

// 1 or 0 sets the gentle show, anything else only asks; answers whether the show is gentle.
EMSCRIPTEN_KEEPALIVE int vartelio_gentle(int on) {
    if (on == 0 || on == 1) show::setGentleFlashes(on == 1);
    return show::gentleFlashes() ? 1 : 0;
}
}
