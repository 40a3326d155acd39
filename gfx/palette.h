// The colour effects of the show, all done on the DAC: entry access, the target palette, fades
// toward it or toward black, the decay after a flash, flashes to white and black, the flicker.
#pragma once

#include <array>
#include <cstdint>

namespace gfx {

// The goal of fadeInStep and fadeDownStep: 256 entries of red, green, blue as 6-bit DAC levels,
// entry i at bytes 3i..3i+2. Changed only by captureTargetPalette (and resetPalette in tests).
extern std::array<std::uint8_t, 768> TargetPalette;

// One DAC entry, read as 6-bit levels (0..63); a write keeps the low 6 bits of each component.
void readDacEntry(std::uint8_t index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
void writeDacEntry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// One level of every component toward TargetPalette (in) or toward black (out).
void fadeInStep();
void fadeOutStep();

// Every component above its target is lowered by step; it may end below the target, never below 0.
void fadeDownStep(std::uint8_t step);

// At the start of a retrace, the whole palette white (63, 63, 63) or black.
void flashWhite();
void blackOut();

// TargetPalette := the DAC, all 256 entries.
void captureTargetPalette();

// Entry index := one draw n of 0..254 times each factor, rounded half away from zero, low 8 bits.
void flickerEntry(std::uint8_t index, double red, double green, double blue);

// TargetPalette back to all zeros.
void resetPalette();

} // namespace gfx
