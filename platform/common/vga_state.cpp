// Mode 13h video memory and the DAC, shared by the window and the headless screen: a DAC write
// keeps the low 6 bits of each component, a read gives back what is stored.
#include "platform/common/vga_state.h"

#include <cstring>

namespace platform {
namespace {

std::array<std::uint8_t, ScreenBytes> videoBytes{}; // mode 13h video memory
std::array<std::uint8_t, 768> dacEntries{};          // the DAC

} // namespace

namespace vga {

std::array<std::uint8_t, ScreenBytes>& memory() { return videoBytes; }
std::array<std::uint8_t, 768>& dac() { return dacEntries; }

void setGraphicsModeState() {
    videoBytes.fill(0);
    defaultVgaPalette(dacEntries.data());
}

bool changedSince(const ShownScreen& shown) {
    return !shown.valid || std::memcmp(shown.memory.data(), videoBytes.data(), ScreenBytes) != 0 ||
           std::memcmp(shown.dac.data(), dacEntries.data(), dacEntries.size()) != 0;
}

void remember(ShownScreen& shown) {
    shown.memory = videoBytes;
    shown.dac = dacEntries;
    shown.valid = true;
}

} // namespace vga

std::uint8_t* videoMemory() { return videoBytes.data(); }

void writeDac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    dacEntries[index * 3 + 0] = red & 0x3F;
    dacEntries[index * 3 + 1] = green & 0x3F;
    dacEntries[index * 3 + 2] = blue & 0x3F;
}

void readDac(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    red = dacEntries[index * 3 + 0];
    green = dacEntries[index * 3 + 1];
    blue = dacEntries[index * 3 + 2];
}

} // namespace platform
