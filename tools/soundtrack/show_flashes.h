// The rows the show flashes white on, found by running the show itself: the whole timeline in
// virtual time on the headless platform, watching the screen at every retrace.
#pragma once

#include "score.h"

#include <string>
#include <vector>

namespace soundtrack {

// Every row, in playing order, whose song clock the show had polled when its screen turned white:
// the flash rows of the scene table and of the beat routines, as a viewer sees them. Empty with
// `error` set when the module cannot be played.
std::vector<SongRow> showFlashRows(const std::string& modulePath, std::string& error);

}  // namespace soundtrack
