// Mode 13h video memory and the DAC, shared by the window and the headless screen: a DAC write
// keeps the low 6 bits of each component, a read gives back what is stored.
#include "platform/common/vga_state.h"

#include <cstring>

namespace platform {
namespace {

// The VGA's memory, for the whole run as on the card. Only the main loop touches it: the show
// draws and sets the palette there, and the displays read it inside the retrace wait.
struct Vga {
    std::array<std::uint8_t, ScreenBytes> video{}; // mode 13h video memory
    std::array<std::uint8_t, 768> dac{};           // the DAC
};
Vga card;

} // namespace

namespace vga {

std::array<std::uint8_t, ScreenBytes>& memory() { return card.video; }
std::array<std::uint8_t, 768>& dac() { return card.dac; }

void setGraphicsModeState() {
    card.video.fill(0);
    defaultVgaPalette(card.dac.data());
}

bool changedSince(const ShownScreen& shown) {
    return !shown.valid || std::memcmp(shown.memory.data(), card.video.data(), ScreenBytes) != 0 ||
           std::memcmp(shown.dac.data(), card.dac.data(), card.dac.size()) != 0;
}

void remember(ShownScreen& shown) {
    shown.memory = card.video;
    shown.dac = card.dac;
    shown.valid = true;
}

} // namespace vga

std::uint8_t* videoMemory() { return card.video.data(); }

void writeDac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    card.dac[index * 3u + 0] = red & 0x3F;
    card.dac[index * 3u + 1] = green & 0x3F;
    card.dac[index * 3u + 2] = blue & 0x3F;
}

void readDac(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    red = card.dac[index * 3u + 0];
    green = card.dac[index * 3u + 1];
    blue = card.dac[index * 3u + 2];
}

} // namespace platform
