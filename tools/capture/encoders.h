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

// The path of output frame `index` in the frames folder.
std::string framePath(const std::string& framesDir, std::uint64_t index);

// Frames first .. first + count - 1 all show this screen (video memory and DAC, copied here).
// Blocks while the workers are a few jobs behind.
void encodeFrames(Encoders* encoders, const std::uint8_t* pixels, const std::uint8_t* dac, std::uint64_t first,
                  std::uint32_t count);

// Has a frame failed to be written? Once one has, the jobs still waiting are dropped.
bool encodersFailed(Encoders* encoders);

// What the workers did, once they have all stopped.
struct EncodersOutcome {
    std::string error;                      // the lowest frame that failed: its file and the cause
    std::uint64_t firstFailed = UINT64_MAX; // that frame
};

// Waits for every job (or drops them after a failure) and releases the workers. Every frame before
// firstFailed has been written whole.
EncodersOutcome finishEncoders(Encoders* encoders);

} // namespace capture
