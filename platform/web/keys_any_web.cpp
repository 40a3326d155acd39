// Any key held on the page, for the notice the program can show before the show (the page shows
// its own and starts the program without it).
#include "platform/keyboard.h"
#include "platform/web/web_bridge.h"

namespace platform {

bool anyKeyDown() { return web_any_key_down() != 0; }

} // namespace platform
