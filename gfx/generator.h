// The generator for the whole run: its state, and a test's scripted source of draws in its place,
// if any (set through random_testing.h, whose call is in random_testing.cpp).
#pragma once

#include <cstdint>

namespace gfx {

using RandomSource = std::uint8_t (*)();

struct Generator {
    std::uint64_t state = 0x853c49e6748fea9bull;
    RandomSource scripted = nullptr;
};
extern Generator generator;

} // namespace gfx
