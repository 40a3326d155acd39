// The VGA as the show sees it: the BIOS mode set, mode 13h video memory, the DAC and the vertical
// retrace. One implementation is an SDL2 window, the other an in-memory screen with virtual time.
#pragma once

#include <cstdint>
#include <numeric>

namespace platform {

inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 200;
inline constexpr int ScreenBytes = ScreenWidth * ScreenHeight;

// Mode 13h timing: a 25.175 MHz dot clock over 800 x 449 dots gives 70.086 retraces a second.
inline constexpr std::uint64_t DotClockHz = 25'175'000;
inline constexpr std::uint64_t DotsPerFrame = 800 * 449;
inline constexpr double RetraceHz = double(DotClockHz) / double(DotsPerFrame);

// Start of retrace number k, in nanoseconds from the mode set, exact. The period is taken in its
// lowest terms (14368000000 / 1007 ns), so the product stays within 64 bits for 1.28e9 retraces
// (212 days) instead of passing them after 12 minutes of a show that goes on.
constexpr std::uint64_t retraceStartNs(std::uint64_t k) {
    constexpr std::uint64_t PeriodNs = DotsPerFrame * 1'000'000'000ull;
    constexpr std::uint64_t Common = std::gcd(PeriodNs, DotClockHz);
    return k * (PeriodNs / Common) / (DotClockHz / Common);
}

inline constexpr std::uint8_t ModeGraphics = 0x13;
inline constexpr std::uint8_t ModeText = 0x03;

// Mode 13h shows the screen (a window) cleared to colour 0 with the BIOS default palette in the
// DAC; mode 3 takes the screen away again and leaves the terminal as the text screen. False when
// mode 13h has no screen to show it on (no display: one line on standard error says why); the
// program then ends with ExitNoScreen. Mode 3 always succeeds.
bool setMode(std::uint8_t mode);

// The 64000 bytes of mode 13h video memory, row-major, one palette index per pixel.
std::uint8_t* videoMemory();

// DAC entries of three components. A write keeps the low 6 bits of each component.
void writeDac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void readDac(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// Returns at the start of the next vertical retrace after the call; the screen then shows video
// memory through the DAC as they stand at that retrace.
void waitVerticalRetrace();

// A 6-bit DAC level as an 8-bit display level: 0 -> 0, 63 -> 255, rounded.
constexpr std::uint8_t dacTo8Bit(std::uint8_t level) {
    return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

// The palette the video BIOS loads on a mode 13h set, as 256 x (r, g, b) 6-bit levels.
void defaultVgaPalette(std::uint8_t out[768]);

} // namespace platform
