// The capture's progress bar on standard error: redrawn in place on a terminal at most ten times
// a second, one line per tenth of the song into a file or a pipe.
#pragma once

#include <chrono>
#include <cstdint>

namespace capture {

struct Progress {
    bool enabled = true;
    bool tty = false;
    double songRows = 1;     // rows up to the show's end, for the fraction done
    double limitSeconds = 0; // the capture's own bound, when it has one
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDrawn{};
    int lastTenth = -1;
};

// The bar at the song time reached; `last` draws the bar once more and ends its line, full when
// the capture is `complete`, as far as it got when not.
void drawProgress(Progress& progress, std::uint16_t position, std::uint16_t row, bool last, bool complete = true);

} // namespace capture
