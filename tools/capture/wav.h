// A WAV file written as the audio arrives: 16-bit PCM, the header's sizes filled in at the close.
// Whatever happens on the way, the closed file's header counts exactly the whole sample frames
// that are in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct WavFile {
    int fd = -1;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint64_t frames = 0;    // whole sample frames taken (one sample per channel each), pending ones included
    std::uint64_t dataBytes = 0; // bytes after the header, a part of a frame included
    std::string problem;         // why the last write or the close failed
    std::vector<std::uint8_t> pending; // converted samples not yet written, written in large pieces
};

// The most audio the format can count: its sizes are 32-bit.
inline constexpr std::uint64_t WavMaxDataBytes = 0xFFFFFFFFull - 36;

bool openWav(WavFile& wav, const std::string& path, std::uint32_t rate, std::uint16_t channels);
// Interleaved samples, frames x channels of them. False, with the problem, when they could not
// all be written or would take the file past what the format can count.
bool appendWav(WavFile& wav, const std::int16_t* samples, std::size_t frames);
// Keeps the first keepFrames sample frames (all when fewer were written), writes the sizes into
// the header and closes; false when anything could not be written.
bool closeWav(WavFile& wav, std::uint64_t keepFrames = UINT64_MAX);

} // namespace capture
