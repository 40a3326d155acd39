// What the page's bar reads of the show's player, once a frame of its own: the time elapsed and
// the whole, the scene, the pause, the volume; and each scene's label for the marks on its track.
#include "show/player.h"
#include "show/timeline.h"

#include <emscripten/emscripten.h>

#include <array>

namespace {

// The last answer, read by the page from the program's memory.
std::array<double, 8> status{};

} // namespace

extern "C" {

// elapsed s, total s, scene (0 before the first), paused, rebuilding, volume 0..100, muted.
EMSCRIPTEN_KEEPALIVE const double* vartelio_player_status() {
    const show::PlayerView view = show::playerView();
    status = {double(view.elapsedNs) / 1e9, double(view.lengthNs) / 1e9, double(show::currentScene()),
              view.paused ? 1.0 : 0.0, view.rebuilding ? 1.0 : 0.0, double(view.volume), view.muted ? 1.0 : 0.0};
    return status.data();
}

// Scene `number`'s label (1..18), or an empty text.
EMSCRIPTEN_KEEPALIVE const char* vartelio_scene_label(int number) {
    const auto scenes = show::scenes();
    return number >= 1 && number <= int(scenes.size()) ? scenes[std::size_t(number - 1)].label : "";
}
}
