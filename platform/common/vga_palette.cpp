// The video BIOS's default 256-colour palette: the 16 EGA colours, a 16-step grey ramp, nine
// 24-colour hue wheels (three brightnesses, three saturations each) and eight blacks.
#include "platform/display.h"

#include <array>

namespace platform {
namespace {

constexpr std::uint8_t Ega[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr std::uint8_t Greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Each wheel goes blue, magenta, red, yellow, green, cyan and back, through five levels.
constexpr std::uint8_t WheelLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Level index (into WheelLevels) of red, green and blue for the 24 hues of a wheel.
constexpr std::uint8_t WheelSteps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

} // namespace

void defaultVgaPalette(std::uint8_t out[768]) {
    int i = 0;
    for (const auto& c : Ega) {
        for (int k = 0; k < 3; ++k) out[i * 3 + k] = c[k];
        ++i;
    }
    for (std::uint8_t g : Greys) {
        for (int k = 0; k < 3; ++k) out[i * 3 + k] = g;
        ++i;
    }
    for (const auto& levels : WheelLevels) {
        for (const auto& step : WheelSteps) {
            for (int k = 0; k < 3; ++k) out[i * 3 + k] = levels[step[k]];
            ++i;
        }
    }
    for (; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) out[i * 3 + k] = 0;
    }
}

} // namespace platform
