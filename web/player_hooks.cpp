// What the page's bar reads of the show's player, once a frame of its own: the time elapsed and
// the whole, the scene, the pause, the volume; and where each scene starts, with its label, for
// the marks on its track.
#include "show/player.h"
#include "show/timeline.h"
#include "sound/song_times.h"

#include <emscripten/emscripten.h>

#include <array>

namespace {

// The last answer, read by the page from the program's memory.
std::array<double, 8> status{};
// Each scene's start in seconds of the show, from one pass of the song; -1 where not known.
std::array<double, show::SceneCount> sceneStarts{};
bool sceneStartsRead = false;

} // namespace

extern "C" {

// elapsed s, total s, scene (0 before the first), paused, rebuilding, volume 0..100, muted.
EMSCRIPTEN_KEEPALIVE const double* vartelio_player_status() {
    const show::PlayerView view = show::playerView();
    status = {double(view.elapsedNs) / 1e9, double(view.lengthNs) / 1e9, double(show::currentScene()),
              view.paused ? 1.0 : 0.0, view.rebuilding ? 1.0 : 0.0, double(view.volume), view.muted ? 1.0 : 0.0};
    return status.data();
}

// The 18 scenes' starts: scene 1 at the show's start, each other one where the row that ends the
// scene before it first starts.
EMSCRIPTEN_KEEPALIVE const double* vartelio_scene_starts() {
    if (sceneStartsRead) return sceneStarts.data();
    sceneStartsRead = true;
    const auto scenes = show::scenes();
    std::array<sound::RowQuery, show::SceneCount - 1> rows{};
    for (std::size_t i = 0; i + 1 < scenes.size() && i < rows.size(); ++i) rows[i] = {scenes[i].end, scenes[i].endAnyRow};
    const std::vector<std::int64_t> starts = sound::firstRowStartsNs("vartelio.s3m", rows);
    sceneStarts.fill(-1);
    sceneStarts[0] = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) sceneStarts[i + 1] = starts[i] < 0 ? -1 : double(starts[i]) / 1e9;
    return sceneStarts.data();
}

// Whether `text` names a moment of the show, as --start takes it.
EMSCRIPTEN_KEEPALIVE int vartelio_when_valid(const char* text) { return text && show::parseWhen(text) ? 1 : 0; }

// Scene `number`'s label (1..18), or an empty text.
EMSCRIPTEN_KEEPALIVE const char* vartelio_scene_label(int number) {
    const auto scenes = show::scenes();
    return number >= 1 && number <= int(scenes.size()) ? scenes[std::size_t(number - 1)].label : "";
}
}
