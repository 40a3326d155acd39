// The PCX blitter: one 8-bit run-length encoded PCX picture decoded straight into a frame at a
// position, colour 255 transparent, and on request the picture's palette loaded into the DAC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

// A picture decoded once: the pixels its codes write, as spans at offsets from the pixel it is
// drawn at, in the order the codes write them. Drawing it at (x, y) puts every span at
// y * 320 + x + offset, dropping what falls past the frame's end, which leaves the frame and the
// DAC exactly as blitPcx on the same bytes would. Spans with short transparent gaps between them
// (lettering) are joined into one with a mask, so a row of strokes is a few word blends.
struct DecodedPcx {
    struct Span {
        std::uint32_t offset; // from the pixel the picture is drawn at
        std::uint32_t length;
        std::uint32_t first; // its first byte in pixels (and in mask, when masked)
        bool masked;         // only the bytes whose mask byte is FFh are written
    };
    bool valid = false;          // the manufacturer and version bytes are right: anything is drawn
    std::vector<Span> spans;     // the opaque pixels, transparent runs left out
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> mask; // FFh for a pixel of the picture, 0 for a gap; as long as pixels
    std::ptrdiff_t paletteFrom = -1; // where the search for the palette starts, -1 when data ended early
};

DecodedPcx decodePcx(std::span<const std::uint8_t> picture);

// Draws a decoded picture as blitPcx(x, y, picture, destination, paletteFlag) would; picture is the
// file it was decoded from, for its palette.
void drawDecodedPcx(const DecodedPcx& decoded, std::uint16_t x, std::uint16_t y,
                    std::span<const std::uint8_t> picture, std::uint8_t* destination, std::uint8_t paletteFlag);

} // namespace gfx
