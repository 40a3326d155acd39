// The size of one pull of the sound outputs, the same in every build so that the song clock steps
// alike in all of them.
#pragma once

#include <cstdint>

namespace platform {

// About 20 ms of sound per pull, as a power of two of frames.
constexpr std::uint32_t pullFramesFor(std::uint32_t rate) {
    std::uint32_t frames = 64;
    while (frames < rate / 50) frames *= 2;
    return frames;
}

} // namespace platform
