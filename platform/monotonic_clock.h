// The monotonic clock the song clock, the sound outputs and the tools measure time by: wall time
// in the window build, virtual time (advanced one retrace per wait) in the headless build.
#pragma once

#include <cstdint>

namespace platform {

// Nanoseconds on a monotonic clock.
std::uint64_t monotonicNs();

} // namespace platform
