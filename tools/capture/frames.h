// Frames for the output rate: the screen at each retrace becomes the output frames that start
// before the next retrace. Consecutive frames that show the same screen (a held flash, a still
// picture) are converted and encoded once and their bytes written again.
#pragma once

#include "platform/display.h"
#include "tools/capture/encoders.h"
#include "tools/capture/picture.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace capture {

// Frames per second as numerator / denominator.
struct FrameRate {
    std::uint64_t numerator = 60;
    std::uint64_t denominator = 1;
};

// The show's own rate: one output frame per retrace.
FrameRate nativeRate();

// Start of output frame j in nanoseconds of virtual time.
std::uint64_t outputFrameStartNs(FrameRate rate, std::uint64_t j);

// A screen as it stood at one moment: video memory and DAC.
struct Screen {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(platform::ScreenBytes);
    std::array<std::uint8_t, 768> dac{};
};

// The output frames so far and where they go: the PNG writers and the video encoder's pipe.
struct FrameStream {
    FrameRate rate{};
    bool aspect = false;
    int scale = 3;
    Encoders* encoders = nullptr;
    std::FILE* video = nullptr;
    bool videoBroken = false;  // the video encoder stopped taking frames

    Screen shown;              // the screen of the last output frame
    bool haveShown = false;
    std::uint32_t pendingFrames = 0; // output frames showing it, not yet handed to the encoders
    RgbImage rgb;              // that screen as the video's RGB
    std::uint64_t nextOutput = 0;    // index of the next output frame, counted from the show's start
    std::uint64_t firstOutput = 0;   // the first one kept (a part from --from): file 0
};

// The screen as an output picture: 320 x 200, or 4:3 at the stream's scale.
void toOutputImage(const FrameStream& stream, const std::uint8_t* pixels, const std::uint8_t* dac, int scale,
                   RgbImage& out);

// Output frames that start before endNs show the screen as it stands now.
void emitUntil(FrameStream& stream, std::uint64_t endNs, const std::uint8_t* pixels, const std::uint8_t* dac);

// Hands the run of frames that showed the last screen to the encoders.
void flushFrames(FrameStream& stream);

} // namespace capture
