// POSIX twin: platform/posix/steady_clock_posix.cpp.
// The monotonic clock and the time of day of the window build on Windows: the performance
// counter, and waits on a high-resolution waitable timer, so that a retrace wait of 14.27 ms
// ends within a fraction of a millisecond of its moment instead of on the 15.6 ms system tick.
#include "platform/monotonic_clock.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/virtual_time.h"
#include "platform/time_of_day.h"

#include <windows.h>

#include <mmsystem.h>

namespace platform {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

std::uint64_t counterFrequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return std::uint64_t(frequency.QuadPart);
}

// One timer per thread that waits (the show's and the silent sound output's); a system without
// high-resolution timers gets a plain one, with the tick made as fine as it goes.
struct ThreadTimer {
    HANDLE handle = nullptr;
    bool fineTick = false;
    ThreadTimer() {
        handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (!handle) {
            handle = CreateWaitableTimerW(nullptr, TRUE, nullptr);
            fineTick = timeBeginPeriod(1) == TIMERR_NOERROR;
        }
    }
    ~ThreadTimer() {
        if (handle) CloseHandle(handle);
        if (fineTick) timeEndPeriod(1);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;
};

} // namespace

namespace sdl {

std::uint64_t steadyNs() {
    static const std::uint64_t frequency = counterFrequency();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const std::uint64_t ticks = std::uint64_t(now.QuadPart);
    return ticks / frequency * 1'000'000'000ull + ticks % frequency * 1'000'000'000ull / frequency;
}

void sleepUntilNs(std::uint64_t deadlineNs) {
    thread_local ThreadTimer timer;
    for (;;) {
        const std::uint64_t now = steadyNs();
        if (now >= deadlineNs) return;
        const std::uint64_t left = deadlineNs - now;
        if (!timer.handle) {
            Sleep(DWORD(left / 1'000'000ull) + 1);
            continue;
        }
        LARGE_INTEGER due{};
        due.QuadPart = -LONGLONG((left + 99) / 100); // relative, in 100 ns steps
        if (!SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
            Sleep(DWORD(left / 1'000'000ull) + 1);
            continue;
        }
        WaitForSingleObject(timer.handle, INFINITE);
    }
}

} // namespace sdl

std::uint64_t monotonicNs() { return sdl::showClockNs(); }

std::uint32_t timeOfDaySeed() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return std::uint32_t(local.wHour) << 24 | std::uint32_t(local.wMinute) << 16 | std::uint32_t(local.wSecond) << 8 |
           std::uint32_t(local.wMilliseconds / 10);
}

} // namespace platform
