// The palette effects over the platform DAC. The DAC holds the only copy of the current palette:
// every effect reads the entries back, changes them and writes them, 256 entries in index order.
#include "gfx/palette.h"

#include "gfx/frame.h"
#include "gfx/random.h"
#include "platform/display.h"

#include <cmath>

namespace gfx {

std::array<std::uint8_t, 768> TargetPalette{};

namespace {

constexpr int Entries = 256;
constexpr std::uint8_t White = 63;

// Reads every entry, applies rule(component, target component) to each of its three components
// and writes the entry back, changed or not.
template <typename Rule>
void stepPalette(Rule rule) {
    for (int i = 0; i < Entries; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        const std::uint8_t* t = &TargetPalette[std::size_t(i) * 3];
        std::uint8_t r, g, b;
        readDacEntry(index, r, g, b);
        writeDacEntry(index, rule(r, t[0]), rule(g, t[1]), rule(b, t[2]));
    }
}

void fillPalette(std::uint8_t level) {
    for (int i = 0; i < Entries; ++i) writeDacEntry(static_cast<std::uint8_t>(i), level, level, level);
}

// The low 8 bits of the integer nearest to value, halves away from zero (two's complement for
// negative results). A product that is not a number gives 0.
std::uint8_t lowByteOfRounded(double value) {
    const double rounded = std::round(value);
    if (!std::isfinite(rounded)) return 0;
    double low = std::fmod(rounded, 256.0);
    if (low < 0) low += 256.0;
    return static_cast<std::uint8_t>(low);
}

} // namespace

void readDacEntry(std::uint8_t index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    platform::readDac(index, r, g, b);
}

void writeDacEntry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    platform::writeDac(index, r, g, b);
}

void fadeInStep() {
    stepPalette([](std::uint8_t c, std::uint8_t t) { return c < t ? std::uint8_t(c + 1) : c; });
}

void fadeOutStep() {
    stepPalette([](std::uint8_t c, std::uint8_t) { return c > 0 ? std::uint8_t(c - 1) : c; });
}

void fadeDownStep(std::uint8_t step) {
    // Not cut off at the target (a decay by 3 from 63 settles on a multiple of 3), but cut off at
    // 0: a step larger than the component itself gives 0 rather than wrapping round to a bright
    // level. The show's steps of 3 and 1 from 63 never reach that case.
    stepPalette([step](std::uint8_t c, std::uint8_t t) {
        if (c <= t) return c;
        return c > step ? std::uint8_t(c - step) : std::uint8_t(0);
    });
}

void flashWhite() {
    waitRetrace();
    fillPalette(White);
}

void blackOut() {
    waitRetrace();
    fillPalette(0);
}

void captureTargetPalette() {
    for (int i = 0; i < Entries; ++i) {
        std::uint8_t* t = &TargetPalette[std::size_t(i) * 3];
        readDacEntry(static_cast<std::uint8_t>(i), t[0], t[1], t[2]);
    }
}

void flickerEntry(std::uint8_t index, double red, double green, double blue) {
    const double n = drawRandom();
    writeDacEntry(index, lowByteOfRounded(n * red), lowByteOfRounded(n * green), lowByteOfRounded(n * blue));
}

void resetPalette() { TargetPalette.fill(0); }

} // namespace gfx
