// POSIX twin: platform/posix/steady_clock_posix.cpp.
// The monotonic clock and the time of day of the window build on Windows: the performance
// counter, and waits on a high-resolution waitable timer, so that a retrace wait of 14.27 ms
// ends within a fraction of a millisecond of its moment instead of on the 15.6 ms system tick.
// Under wine a waitable timer is an object of the wine server, and every wait on it two requests
// to that server (set the timer, wait for it), with the server's own wake-up between; wine's
// ntdll sleeps a delay that no alert can end in the process itself, to the microsecond, so there
// the waits are such delays.
#include "platform/monotonic_clock.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/virtual_time.h"
#include "platform/time_of_day.h"
#include "platform/windows/wine_host.h"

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

// ntdll's own delay: not alertable, in steps of 100 ns, negative for a delay from now.
using DelayExecution = LONG(WINAPI*)(BOOLEAN alertable, const LARGE_INTEGER* delay);

// wine's delay where the program runs under wine, else none.
DelayExecution wineDelay() {
    if (!underWine()) return nullptr;
    return reinterpret_cast<DelayExecution>(reinterpret_cast<void*>(GetProcAddress(ntdllModule(), "NtDelayExecution")));
}

// One timer per thread that waits (the show's and the silent sound output's); a system without
// high-resolution timers gets a plain one, with the tick made as fine as it goes. Under wine,
// wine's delay and no timer.
struct ThreadTimer {
    DelayExecution delay = wineDelay();
    HANDLE handle = nullptr;
    bool fineTick = false;
    ThreadTimer() {
        if (delay) return;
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
        if (timer.delay) {
            LARGE_INTEGER due{};
            due.QuadPart = -LONGLONG((left + 99) / 100);
            timer.delay(FALSE, &due);
            continue;
        }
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
