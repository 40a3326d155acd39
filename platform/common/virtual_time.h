// Virtual time as the headless platform and the web page's deterministic mode keep it: the time
// of day is midnight plus the virtual clock, so that runs repeat exactly.
#pragma once

#include <cstdint>

namespace platform {

// The time-of-day seed (hours, minutes, seconds, hundredths, a byte each from the top) at `ns`
// nanoseconds of virtual time.
constexpr std::uint32_t virtualTimeOfDaySeed(std::uint64_t ns) {
    const std::uint64_t hundredths = ns / 10'000'000;
    const std::uint32_t h = std::uint32_t(hundredths / 360000 % 24);
    const std::uint32_t m = std::uint32_t(hundredths / 6000 % 60);
    const std::uint32_t s = std::uint32_t(hundredths / 100 % 60);
    const std::uint32_t c = std::uint32_t(hundredths % 100);
    return h << 24 | m << 16 | s << 8 | c;
}

} // namespace platform
