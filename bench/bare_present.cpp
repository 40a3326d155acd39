// The floor for the show's CPU use: a bare program that, at 70.086 Hz, converts a 320x200 frame
// through a palette and presents it in the same window the same way as the show, and does nothing
// else. Run for a given number of seconds (default 20), then exit.
#include "platform/display.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/steady_clock.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>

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

    // Paced by the show's own clock and wait, so that both wake up alike on every platform.
    const std::uint64_t start = platform::sdl::steadyNs();
    const auto frames = std::uint64_t(seconds * platform::RetraceHz);
    for (std::uint64_t k = 1; k <= frames; ++k) {
        platform::sdl::sleepUntilNs(start + platform::retraceStartNs(k));
        SDL_Event event;
        while (SDL_PollEvent(&event)) platform::sdl::handleWindowEvent(event);
        platform::sdl::presentIndexed(frame.data(), dac.data());
    }
    platform::sdl::closePresenter();
    SDL_Quit();
    return 0;
}
