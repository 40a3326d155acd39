// A 64-bit permuted congruential generator; draws are made uniform over 0..254 by rejection.
#include "gfx/random.h"

#include "gfx/generator.h"

namespace gfx {
namespace {

std::uint32_t next32() {
    std::uint64_t& state = generator.state;
    const std::uint64_t old = state;
    state = old * 6364136223846793005ull + 1442695040888963407ull;
    const auto shifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
    const auto rot = std::uint32_t(old >> 59u);
    return (shifted >> rot) | (shifted << ((32u - rot) & 31u));
}

} // namespace

void seedRandom(std::uint32_t seed) {
    generator.state = 0;
    next32();
    generator.state += 0x9e3779b97f4a7c15ull ^ seed;
    next32();
}

std::uint8_t drawRandom() {
    if (generator.scripted) return generator.scripted();
    // 255 * 16843009 = 2^32 - 1: reject the one value that would bias the draw.
    for (;;) {
        const std::uint32_t v = next32();
        if (v < 255u * 16843009u) return std::uint8_t(v / 16843009u);
    }
}

} // namespace gfx
