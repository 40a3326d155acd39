// Full and gentle flashes. The gentle one is a function of TargetPalette, not of the DAC, so that
// a flash row which lifts it in every frame holds it at one level instead of climbing to white,
// and no part of the screen swings further than halfway to white.
#include "gfx/flashes.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "platform/monotonic_clock.h"

namespace gfx {

namespace {

constexpr std::uint8_t White = 63;
// New gentle flashes come at least this far apart, so no second holds more than two and a half.
constexpr std::uint64_t GentleGapNs = 500'000'000;
// A flash lifted again within this time is the same flash held up: a flashing frame lasts two
// retraces (28.5 ms), so three retraces and a little more.
constexpr std::uint64_t HeldWithinNs = 50'000'000;

std::uint8_t glow(std::uint8_t component, std::uint8_t target) {
    const auto t = std::uint8_t(target & White);
    const auto level = std::uint8_t(t + (White - t + 1) / 2);
    return component < level ? level : component;
}

void liftToGlow() {
    for (int i = 0; i < 256; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        const std::uint8_t* t = &TargetPalette[std::size_t(i) * 3];
        std::uint8_t r, g, b;
        readDacEntry(index, r, g, b);
        writeDacEntry(index, glow(r, t[0]), glow(g, t[1]), glow(b, t[2]));
    }
}

} // namespace

void flash(Flashes& flashes) {
    if (!flashes.gentle) {
        flashWhite();
        return;
    }
    waitRetrace();
    const std::uint64_t now = platform::monotonicNs();
    const bool held = flashes.lit && now - flashes.liftedNs <= HeldWithinNs;
    if (!held) {
        if (flashes.any && now - flashes.startedNs < GentleGapNs) return;
        flashes.any = true;
        flashes.startedNs = now;
    }
    flashes.lit = true;
    flashes.liftedNs = now;
    liftToGlow();
}

void blackOut(Flashes& flashes) {
    flashes.lit = false;
    gfx::blackOut();
}

} // namespace gfx
