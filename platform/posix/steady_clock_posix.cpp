// Windows twin: platform/windows/steady_clock_windows.cpp.
// The monotonic clock and the time of day of the window build, over POSIX clocks.
#include "platform/monotonic_clock.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/virtual_time.h"
#include "platform/time_of_day.h"

#include <cerrno>
#include <ctime>

namespace platform {

namespace sdl {

std::uint64_t steadyNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1'000'000'000ull + std::uint64_t(ts.tv_nsec);
}

// The deadline is a steadyNs value, since both use CLOCK_MONOTONIC; one already past returns at
// once.
void sleepUntilNs(std::uint64_t deadlineNs) {
    timespec ts{};
    ts.tv_sec = time_t(deadlineNs / 1'000'000'000ull);
    ts.tv_nsec = long(deadlineNs % 1'000'000'000ull);
    // The error comes back as the result, not in errno. Because the time is absolute, a retry
    // after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

} // namespace sdl

std::uint64_t monotonicNs() { return sdl::showClockNs(); }

// Packs local time one field per byte, hour highest: 13:45:30.25 gives 0x0D2D1E19.
std::uint32_t timeOfDaySeed() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // 10'000'000 ns is a hundredth of a second, so this stays within 0..99.
    const std::uint32_t hundredths = std::uint32_t(ts.tv_nsec / 10'000'000);
    return std::uint32_t(local.tm_hour) << 24 | std::uint32_t(local.tm_min) << 16 |
           std::uint32_t(local.tm_sec) << 8 | hundredths;
}

} // namespace platform
