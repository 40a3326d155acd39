// The paused wait of the window build: it sleeps on the window's events, drawing the picture
// again when the window asks for it, until a command, Esc or a signal comes.
#include "platform/keyboard.h"
#include "platform/player.h"
#include "platform/signals.h"
#include "platform/sdl/key_watch.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/window_events.h"

#include <SDL.h>

#include <algorithm>

namespace platform {
namespace {

// How often the paused wait looks at Esc and the signal flag.
constexpr int PausedPollMs = 100;

} // namespace

void waitForCommand(std::uint64_t timeoutNs) {
    const std::uint64_t until = sdl::steadyNs() + timeoutNs;
    for (;;) {
        sdl::pumpWindowEvents();
        if (sdl::presenterNeedsRedraw() || sdl::barChanged()) sdl::presentShown();
        if (escPressed()) {
            // The pause's own test must still see this press, so it is kept for it.
            sdl::keyWatch().escPressed = true;
            return;
        }
        if (commandWaiting() || pendingSignal() || sdl::steadyNs() >= until) return;
        const std::uint64_t left = (until - sdl::steadyNs()) / 1'000'000;
        SDL_WaitEventTimeout(nullptr, int(std::min<std::uint64_t>(left + 1, PausedPollMs)));
    }
}

} // namespace platform
