// The floor for the show's CPU use: a bare program that, at 70.086 Hz, converts a 320x200 frame
// through a palette and presents it in the same window the same way as the show, and does nothing
// else. Run for a given number of seconds (default 20), then exit.
#include "platform/display.h"
#include "platform/sdl/presenter.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

std::uint64_t steadyNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1'000'000'000ull + std::uint64_t(ts.tv_nsec);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !platform::sdl::openPresenter("vartelio", 960, 720)) {
        std::fprintf(stderr, "bare_present: %s\n", SDL_GetError());
        return 1;
    }
    std::array<std::uint8_t, platform::ScreenBytes> frame{};
    std::array<std::uint8_t, 768> dac{};
    platform::defaultVgaPalette(dac.data());
    for (int i = 0; i < platform::ScreenBytes; ++i) frame[i] = std::uint8_t(i % 320 + i / 320);

    const std::uint64_t start = steadyNs();
    const auto frames = std::uint64_t(seconds * platform::RetraceHz);
    for (std::uint64_t k = 1; k <= frames; ++k) {
        const std::uint64_t deadline = start + platform::retraceStartNs(k);
        timespec ts{time_t(deadline / 1'000'000'000ull), long(deadline % 1'000'000'000ull)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        SDL_Event event;
        while (SDL_PollEvent(&event)) platform::sdl::handleWindowEvent(event);
        platform::sdl::presentIndexed(frame.data(), dac.data());
    }
    platform::sdl::closePresenter();
    SDL_Quit();
    return 0;
}
