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

namespace platform {

// The pace of an output that plays nothing: pulls one buffer period apart from the first. A pull
// that comes more than a few periods late means the output itself was held up (the process was
// stopped and continued, the machine suspended). It goes on from there at its pace, as a real
// output does, which takes no sound while it is stopped either; catching up would play the song
// on at once by all the time lost, and the show with it.
struct PullPace {
    std::uint64_t fromNs = 0; // when the pulls counted here began
    std::uint64_t pulls = 0;  // pulls taken since then
};

inline constexpr std::uint64_t HeldUpPeriods = 4;

// A pull taken at `nowNs` of `frames` frames at `rate`: answers when the next one is due.
constexpr std::uint64_t pacePull(PullPace& pace, std::uint64_t nowNs, std::uint32_t frames, std::uint32_t rate) {
    const auto dueAfter = [&](std::uint64_t pulls) { return pace.fromNs + pulls * frames * 1'000'000'000ull / rate; };
    const std::uint64_t periodNs = std::uint64_t(frames) * 1'000'000'000ull / rate;
    if (pace.pulls == 0 || nowNs > dueAfter(pace.pulls) + HeldUpPeriods * periodNs) {
        pace.fromNs = nowNs;
        pace.pulls = 0;
    }
    ++pace.pulls;
    return dueAfter(pace.pulls);
}

} // namespace platform
