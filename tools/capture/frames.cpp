// Output frames from retraces, with runs of equal screens encoded once.
#include "tools/capture/frames.h"

#include <cstring>

namespace capture {

FrameRate nativeRate() { return {platform::DotClockHz, platform::DotsPerFrame}; }

namespace {

// Frame times in 128 bits: with a fine fraction such as 999999/1000 the product passes 64 bits
// within minutes of show.
__extension__ typedef unsigned __int128 Wide;

} // namespace

std::uint64_t outputFrameStartNs(FrameRate rate, std::uint64_t j) {
    return std::uint64_t(Wide(j) * rate.denominator * 1'000'000'000u / rate.numerator);
}

void toOutputImage(const FrameStream& stream, const std::uint8_t* pixels, const std::uint8_t* dac, int scale,
                   RgbImage& out) {
    if (stream.aspect)
        screenToAspect(pixels, dac, scale, out);
    else
        screenToRgb(pixels, dac, out);
}

void flushFrames(FrameStream& stream) {
    if (stream.encoders && stream.pendingFrames)
        encodeFrames(stream.encoders, stream.shown.pixels.data(), stream.shown.dac.data(),
                     stream.nextOutput - stream.pendingFrames - stream.firstOutput, stream.pendingFrames);
    stream.pendingFrames = 0;
}

namespace {

void emitFrame(FrameStream& stream, const std::uint8_t* pixels, const std::uint8_t* dac) {
    // With neither PNG frames nor a video (--no-frames without the MP4) the frames are only
    // counted: no screen is compared or kept for them.
    if (!stream.encoders && !stream.video) {
        ++stream.nextOutput;
        return;
    }
    const bool same = stream.haveShown && std::memcmp(stream.shown.pixels.data(), pixels, platform::ScreenBytes) == 0 &&
                      std::memcmp(stream.shown.dac.data(), dac, 768) == 0;
    if (!same) {
        flushFrames(stream);
        std::memcpy(stream.shown.pixels.data(), pixels, platform::ScreenBytes);
        std::memcpy(stream.shown.dac.data(), dac, 768);
        stream.haveShown = true;
        if (stream.video) toOutputImage(stream, pixels, dac, stream.scale, stream.rgb);
    }
    ++stream.nextOutput;
    ++stream.pendingFrames;
    if (stream.video && !stream.videoBroken) {
        const std::size_t bytes = stream.rgb.rgb.size();
        if (std::fwrite(stream.rgb.rgb.data(), 1, bytes, stream.video) != bytes) stream.videoBroken = true;
    }
}

} // namespace

void emitUntil(FrameStream& stream, std::uint64_t endNs, const std::uint8_t* pixels, const std::uint8_t* dac) {
    while (outputFrameStartNs(stream.rate, stream.nextOutput) < endNs) emitFrame(stream, pixels, dac);
}

} // namespace capture
