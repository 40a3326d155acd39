// Renders a module to 16-bit PCM with libxmp, noting where each row starts, and measures the
// mix: peak, loudness and how much the sound rises at given rows (the onsets of hits).
#pragma once

#include "score.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundtrack {

struct RowStart {
    SongRow at;
    std::size_t frame;  // index of the row's first sample frame
};

struct Rendering {
    int rate = 0;
    int channels = 0;                   // 1 mono, 2 stereo
    std::vector<std::int16_t> samples;  // interleaved
    std::vector<RowStart> rows;         // every row start, in playing order
    std::string error;                  // set when libxmp refused the module
};

// Plays the module once from position 0, row 0 until it wraps to the start.
Rendering render(const std::vector<std::uint8_t>& module, int rate, bool stereo);

struct MixLevels {
    double peakDbfs = 0;   // highest sample, dB below full scale
    double rmsDbfs = 0;    // average power over the whole song
    std::size_t fullScaleSamples = 0;  // samples at the 16-bit limits (clipped)
};

MixLevels measureLevels(const Rendering& r);

// How much the 25 ms after a row start exceed the 25 ms before it, in dB, in whichever band
// rises more: the lows (a kick) or the highs (a snare, stab or crash).
double onsetRiseDb(const Rendering& r, const SongRow& row);

// The accent at a row start: how much the sound rises in the 25 ms after it over the 25 ms before
// it, in dB, over the whole mix and above 2 kHz, where crashes, snares and stabs attack and the
// kick and the bass hardly reach; and how loud the mix is above 2 kHz in those 25 ms.
struct Accent {
    SongRow at;
    double broadbandDb = 0;
    double highDb = 0;
    double highDbfs = -120;
};

inline constexpr double HighBandHz = 2000;

// The accent of every row start, in playing order.
std::vector<Accent> measureAccents(const Rendering& r);

// A row that does not flash but rises more above 2 kHz than a flash row near it: the nearest
// flash row before it or after it, up to a bar (16 rows) away. `brighter` when it is also at
// least as loud above 2 kHz as that flash row: a brighter hit than the flash's own.
struct Outshining {
    Accent row;
    Accent flash;  // of the flash rows it rises more than, the one it comes closest to in level
    bool brighter = false;
};

// The rows that rise more than a neighbouring flash row, in playing order; `accents` in playing
// order as measureAccents gives them.
std::vector<Outshining> outshiningRows(const std::vector<Accent>& accents, const std::vector<SongRow>& flashes);

// RIFF/WAVE bytes of the rendering.
std::vector<std::uint8_t> toWav(const Rendering& r);

}  // namespace soundtrack
