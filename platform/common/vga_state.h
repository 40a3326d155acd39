// What both screens share: mode 13h video memory and the DAC, as the display implementations
// show them. The show itself reaches them only through display.h.
#pragma once

#include "platform/display.h"

#include <array>
#include <cstdint>

namespace platform::vga {

std::array<std::uint8_t, ScreenBytes>& memory();
std::array<std::uint8_t, 768>& dac(); // 256 x (r, g, b), 6-bit levels

// What a mode 13h set leaves: the screen cleared to 0, the BIOS default palette in the DAC.
void setGraphicsModeState();

// What a display last showed, so that a frame that did not change is not drawn again.
struct ShownScreen {
    std::array<std::uint8_t, ScreenBytes> memory{};
    std::array<std::uint8_t, 768> dac{};
    bool valid = false; // false: nothing shown yet, or the display was set up anew
};

// Whether video memory or the DAC differ from what `shown` holds.
bool changedSince(const ShownScreen& shown);
// `shown` becomes video memory and the DAC as they stand.
void remember(ShownScreen& shown);

} // namespace platform::vga
