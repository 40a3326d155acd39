// The flash analyser: counts, per sliding one-second window of a run of screens, the general
// flashes and the red flashes of the WCAG 2.x rules, and says where a window goes past three.
// It reads what the screen shows (video memory through the DAC's 6-bit levels), one screen per
// retrace, so it judges the show as a viewer sees it, whatever drew it.
#pragma once

#include "sound/song_clock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace flashes {

// Where a screen stands in the show: its moment, its scene and the song time its frame polled.
struct Moment {
    std::uint64_t ns = 0;
    int scene = 0;
    sound::SongTime song{0, 0};
};

// A stretch of screens over the limit: from the first change of its first window over the limit
// to the last change of its last one, with the most flashes any one second of it holds.
struct Place {
    Moment from;
    Moment to;
    double flashes = 0;
    bool red = false; // a red flash stretch rather than a general one
};

struct Report {
    std::uint64_t screens = 0;
    double mostFlashes = 0; // general flashes in the worst second
    Moment mostAt;          // the first change of that second
    double mostRed = 0;
    Moment mostRedAt;
    // The largest change of luminance (0 to 1, in hundredths) that at least a quarter of the
    // pixels made from one screen to the next, and the screen that made it.
    double widestSwing = 0;
    Moment widestSwingAt;
    std::vector<Place> over; // general, then red, each in time order
};

// Three flashes in any one second are allowed; more are not.
inline constexpr double FlashLimit = 3.0;

// A flash counts when at least this share of the whole screen's pixels make it. Every flash of
// the show changes the whole DAC at once, so it covers the screen under this rule and under the
// stricter one of any 341 x 256 block of a 1024 x 768 display (a 10-degree field); a small local
// change (the flicker of one colour in the title cards' lettering) counts only under the latter.
inline constexpr double AreaShare = 0.25;

struct Analysis;
Analysis* startAnalysis();
// The screen shown from `at` until the next one.
void addScreen(Analysis* analysis, const std::uint8_t* videoMemory, const std::uint8_t* dac, const Moment& at);
Report finishAnalysis(Analysis* analysis);

// Relative luminance (0 to 1) of a colour given as 6-bit DAC levels, through sRGB.
double relativeLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The report as lines: the worst second, then each stretch over the limit (or that there is none).
std::string describe(const Report& report);

} // namespace flashes
