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

// RIFF/WAVE bytes of the rendering.
std::vector<std::uint8_t> toWav(const Rendering& r);

}  // namespace soundtrack
