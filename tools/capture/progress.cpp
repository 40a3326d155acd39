// The progress bar: fraction of the song, song time, show time and an estimate of the time left.
#include "tools/capture/progress.h"

#include "platform/monotonic_clock.h"

#include <algorithm>
#include <cstdio>

namespace capture {
namespace {

// Draws one status line on standard error from the song position and the show's clock.
// drawProgress works out the fraction done, drops redraws by time on a terminal and by tenths
// elsewhere, then estimates the time left from the wall time spent. The Progress passed in carries
// lastDrawn and lastTenth from one call to the next.
std::string minutes(double seconds) {
    char text[16];
    const int whole = int(seconds + 0.5);
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

} // namespace

void drawProgress(Progress& progress, std::uint16_t position, std::uint16_t row, bool last, bool complete) {
    if (!progress.enabled) return;
    const double shown = double(platform::monotonicNs()) / 1e9;
    // A position counts as 64 rows and the current row as done: position 2, row 31 of 320 rows
    // gives 160 / 320 = 0.5.
    double reached = (position * 64.0 + row + 1) / progress.songRows;
    // With a time limit the larger fraction counts, since the capture stops at whichever bound it
    // meets first.
    if (progress.limitSeconds > 0) reached = std::max(reached, shown / progress.limitSeconds);
    const double done = last && complete ? 1.0 : std::min(1.0, reached);
    const auto now = std::chrono::steady_clock::now();
    if (progress.tty) {
        if (!last && now - progress.lastDrawn < std::chrono::milliseconds(100)) return;
    } else {
        // Into a file or a pipe: one line per tenth.
        const int tenth = int(done * 10);
        if (tenth == progress.lastTenth) return;
        progress.lastTenth = tenth;
    }
    progress.lastDrawn = now;
    const double wall = std::chrono::duration<double>(now - progress.started).count();
    // Assumes the pace so far holds: 30 s spent at 0.25 done gives 30 * 0.75 / 0.25 = 90 s left.
    const double left = done > 0 ? wall * (1 - done) / done : 0;
    constexpr int Width = 30;
    const int filled = int(done * Width);
    char bar[Width + 1];
    for (int i = 0; i < Width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[Width] = 0;
    char remaining[24] = "";
    if (done >= 0.02 && !last) std::snprintf(remaining, sizeof remaining, "  %.1f s left", left);
    // On a terminal the carriage return goes back over the old line, and the escape sequence
    // erases what a longer one left behind.
    std::fprintf(stderr, "%s[%s] %3d%%  position %2u row %2u  show %s%s%s", progress.tty ? "\r" : "", bar,
                 int(done * 100), unsigned(position), unsigned(row), minutes(shown).c_str(), remaining,
                 progress.tty && !last ? "\x1b[K" : "\n");
    std::fflush(stderr);
}

} // namespace capture
