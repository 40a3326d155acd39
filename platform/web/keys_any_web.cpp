// Any key held on the page, for the notice the program can show before the show (the page itself
// shows its own and starts the program without it): a count of the keys down, kept by listeners
// of its own that take no event away from the page's.
#include "platform/keyboard.h"

#include <emscripten/emscripten.h>

EM_JS(int, web_any_key_down, (), {
    if (!Module.keysDown) {
        Module.keysDown = new Set();
        window.addEventListener('keydown', (e) => Module.keysDown.add(e.code));
        window.addEventListener('keyup', (e) => Module.keysDown.delete(e.code));
        window.addEventListener('blur', () => Module.keysDown.clear());
    }
    return Module.keysDown.size > 0 ? 1 : 0;
});

namespace platform {

bool anyKeyDown() { return web_any_key_down() != 0; }

} // namespace platform
