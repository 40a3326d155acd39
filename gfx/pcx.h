// The PCX blitter: one 8-bit run-length encoded PCX picture decoded straight into a frame at a
// position, colour 255 transparent, and on request the picture's palette loaded into the DAC.
#pragma once

#include <cstdint>
#include <span>

namespace gfx {

// Draws picture with its top-left pixel at (x, y) of destination, a 64000-byte frame (pixel (x, y)
// at y * 320 + x, no clipping: a pixel past column 319 lands in the next row). A picture whose
// first two bytes are not 0Ah 05h is ignored. Entries 0..254 of the picture's palette are loaded
// only when paletteFlag is 1.
//
// Malformed pictures never read outside picture nor write outside the frame: the drawing is cut
// at the frame's last byte (pixels past it are dropped, decoding goes on), data that ends early is
// drawn up to its last complete code, and a palette that is not wholly inside the picture (no 0Ch
// marker after the pixel data, or fewer than 765 bytes after it) is not loaded at all.
void blitPcx(std::uint16_t x, std::uint16_t y, std::span<const std::uint8_t> picture,
             std::uint8_t* destination, std::uint8_t paletteFlag);

} // namespace gfx
