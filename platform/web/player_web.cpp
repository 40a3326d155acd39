// The player's commands on the page: its bar and keys push them through one exported call, and a
// paused show waits for them giving the browser its turn (the page costs then what an idle one
// does).
#include "platform/player.h"
#include "platform/web/web_bridge.h"

#include <emscripten/emscripten.h>

#include <cstring>
#include <string>

namespace platform {

void waitForCommand(std::uint64_t timeoutNs) {
    if (!commandWaiting()) web_wait_for_command(double(timeoutNs) / 1e6);
}

// The page saves a frame with a control of its own ("Save this frame"), as a download.
Screenshot saveScreenshot(const std::string&) { return {false, "the page saves a frame with its own control"}; }

} // namespace platform

extern "C" {

// One of the viewer's commands (platform::Command's number), with its moment (SeekTo) or level
// (SetVolume). The page then wakes a paused show's wait (wakeCommandWaiter), once this call
// has returned.
EMSCRIPTEN_KEEPALIVE void vartelio_command(int what, const char* when, int level) {
    if (what < 0 || what > int(platform::Command::ShowBar)) return;
    platform::PlayerCommand command;
    command.what = platform::Command(what);
    if (when) std::strncpy(command.when.data(), when, command.when.size() - 1);
    command.level = level;
    platform::pushCommand(command);
}
}
