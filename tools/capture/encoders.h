// The PNG frames are encoded and written by a few worker threads, so that the show's own thread
// only runs the show; each job is one screen and the run of output frames that show it.
#pragma once

#include <cstdint>
#include <string>

namespace capture {

struct Encoders;

struct EncoderSettings {
    std::string framesDir;
    bool aspect = false;
    int scale = 1;
    int compression = 1;
    unsigned threads = 1;
};

Encoders* startEncoders(const EncoderSettings& settings);

// Frames first .. first + count - 1 all show this screen (video memory and DAC, copied here).
// Blocks while the workers are a few jobs behind.
void encodeFrames(Encoders* encoders, const std::uint8_t* pixels, const std::uint8_t* dac, std::uint64_t first,
                  std::uint32_t count);

// Waits for every job and releases the workers; false, with the first error, when a frame could
// not be written.
bool finishEncoders(Encoders* encoders, std::string& error);

} // namespace capture
