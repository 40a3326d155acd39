// The show's last scene and the song time it ends at, taken from the scene table, for the tests
// that follow the whole show: a scene added or moved changes them there and nowhere else.
#pragma once

#include "show/timeline.h"

#include <string>

namespace testscenes {

inline int lastScene() { return show::scenes().back().number; }

inline sound::SongTime showEnd() { return show::scenes().back().end; }

// "scene 18 at (26, 63)" as a report prints it, written as a regular expression.
inline std::string lastSceneAtEndPattern() {
    const sound::SongTime end = showEnd();
    return "scene " + std::to_string(lastScene()) + " at \\(" + std::to_string(end.position) + ", " +
           std::to_string(end.row) + "\\)";
}

} // namespace testscenes
