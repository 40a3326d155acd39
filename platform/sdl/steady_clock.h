// The window build's time: the steady clock, and sleeping until a moment on it.
#pragma once

#include <cstdint>

namespace platform::sdl {

std::uint64_t steadyNs();

// Returns at the deadline on the steady clock (at once when it has passed); signals do not cut it short.
void sleepUntilNs(std::uint64_t deadlineNs);

} // namespace platform::sdl
