// The off-screen frame BackBuffer and its presentation: the mode sets, whole-frame fill and copy,
// the retrace wait that paces the show, and presentFrame at the end of every frame.
#pragma once

#include <cstdint>

namespace gfx {

inline constexpr int FrameWidth = 320;
inline constexpr int FrameHeight = 200;
inline constexpr int FrameBytes = FrameWidth * FrameHeight;

// The 64000-byte off-screen frame, from allocBackBuffer to freeBackBuffer; null otherwise.
extern std::uint8_t* BackBuffer;

// Mode 13h; false when there is no screen to show it on (the platform has said why).
bool setGraphicsMode();
void setTextMode();

// Takes BackBuffer from the heap. When the heap cannot supply it, whatever was registered with
// setHeapOverflowCleanup runs, text mode is set and the program ends with exit code 203.
void allocBackBuffer();
void freeBackBuffer();

void fillBuffer(std::uint8_t colour, std::uint8_t* frame);
void copyBuffer(const std::uint8_t* source, std::uint8_t* destination);

void waitRetrace();

// Copies BackBuffer to the screen, waits for the start of a retrace, clears BackBuffer to 0.
void presentFrame();

// Dry frames, for running the show on to a moment without showing it: while on, a drawImage with
// its palette flag clear only notes the picture and where, and presentFrame only notes the
// frame's pictures as the screen's, waiting for the retrace as ever (a draw with its palette
// goes on whole, the DAC being the show's state). Turned off, video memory and BackBuffer are
// drawn from the notes, so both hold what full frames would have left there.
void setDryFrames(bool dry);
bool dryFrames();
// For drawImage: true when the picture was noted instead of drawn.
bool noteDryDraw(std::uint8_t id, std::uint16_t x, std::uint16_t y, std::uint8_t paletteFlag);

// Run before the exit on a failed allocation (the sound kit registers its close here).
void setHeapOverflowCleanup(void (*cleanup)());

} // namespace gfx
