// A WAV file written as the audio arrives: 16-bit PCM, the header's sizes filled in at the close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace capture {

struct WavFile {
    std::FILE* file = nullptr;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint64_t frames = 0; // sample frames written (one sample per channel each)
};

bool openWav(WavFile& wav, const std::string& path, std::uint32_t rate, std::uint16_t channels);
// Interleaved samples, frames x channels of them.
bool appendWav(WavFile& wav, const std::int16_t* samples, std::size_t frames);
// Keeps the first keepFrames sample frames (all when fewer were written), writes the sizes into
// the header and closes; false when anything could not be written.
bool closeWav(WavFile& wav, std::uint64_t keepFrames = UINT64_MAX);

} // namespace capture
