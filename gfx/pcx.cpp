// The PCX decoder: one pass over the run-length codes straight into the frame, no decoded copy.
// Rows that cannot reach the frame's end are decoded without per-pixel bounds tests; the few that
// can (the last rows, very wide pictures) take the checked path.
#include "gfx/pcx.h"

#include "gfx/frame.h"
#include "gfx/palette.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace gfx {
namespace {

constexpr std::uint8_t Manufacturer = 0x0A;
constexpr std::uint8_t Version = 0x05;
constexpr std::size_t XmaxOffset = 8;
constexpr std::size_t YmaxOffset = 10;
constexpr std::size_t HeaderBytes = 128;

constexpr std::uint8_t RunCode = 0xC0; // both top bits set: a run
constexpr std::uint8_t CountMask = 0x3F;
constexpr std::uint8_t MaxRunCount = 63;
constexpr std::uint8_t Transparent = 255;

constexpr std::uint8_t PaletteMarker = 0x0C;
constexpr int LoadedEntries = 255; // entry 255, the transparent colour, keeps its DAC value
constexpr std::size_t LoadedPaletteBytes = LoadedEntries * 3;

constexpr auto FrameEnd = static_cast<std::size_t>(FrameBytes);

// Decodes one row's codes from src into frame at dest, until the row's pixel count (16 bits, as
// the format's readers keep it) reaches width. A run past the row's end is written whole. Answers
// where the row's codes end, or null when the data ends inside a code. Checked drops every pixel
// at or past the frame's end. The positions are kept in locals: a byte store may alias anything,
// so positions held behind references would go back to memory on every pixel.
template <bool Checked>
const std::uint8_t* decodeRow(const std::uint8_t* src, const std::uint8_t* end, std::uint8_t* frame,
                              std::size_t& rowDest, std::uint16_t width) {
    std::size_t dest = rowDest;
    std::uint16_t count = 0;
    do {
        if (src == end) return nullptr;
        const std::uint8_t code = *src++;
        if (code >= RunCode) {
            if (src == end) return nullptr;
            const std::uint8_t n = code & CountMask;
            const std::uint8_t value = *src++;
            count = static_cast<std::uint16_t>(count + n);
            if (value != Transparent) {
                if constexpr (Checked) {
                    if (dest < FrameEnd) std::memset(frame + dest, value, std::min<std::size_t>(n, FrameEnd - dest));
                } else {
                    std::memset(frame + dest, value, n);
                }
            }
            dest += n;
        } else {
            if constexpr (Checked) {
                if (dest < FrameEnd) frame[dest] = code;
            } else {
                frame[dest] = code;
            }
            ++dest;
            ++count;
        }
    } while (count < width);
    rowDest = dest;
    return src;
}

// Loads entries 0..254 from the trailer that follows the pixel data: the first 0Ch at or after
// src, then three 8-bit components per entry. A trailer not wholly inside the picture is ignored.
void loadPalette(const std::uint8_t* src, const std::uint8_t* end) {
    const std::uint8_t* marker = std::find(src, end, PaletteMarker);
    if (marker == end || static_cast<std::size_t>(end - marker - 1) < LoadedPaletteBytes) return;
    const std::uint8_t* rgb = marker + 1;
    for (int i = 0; i < LoadedEntries; ++i, rgb += 3) {
        writeDacEntry(static_cast<std::uint8_t>(i), rgb[0] >> 2, rgb[1] >> 2, rgb[2] >> 2);
    }
}

} // namespace

void blitPcx(std::uint16_t x, std::uint16_t y, std::span<const std::uint8_t> picture,
             std::uint8_t* destination, std::uint8_t paletteFlag) {
    if (picture.size() < 2 || picture[0] != Manufacturer || picture[1] != Version) return;
    // A header cut short holds no pixel data and no palette.
    if (picture.size() < HeaderBytes) return;

    const auto width = static_cast<std::uint16_t>((picture[XmaxOffset] | picture[XmaxOffset + 1] << 8) + 1);
    const int height = picture[YmaxOffset] + 1; // low byte only: FFh gives 256 rows

    const std::uint8_t* src = picture.data() + HeaderBytes;
    const std::uint8_t* const end = picture.data() + picture.size();
    std::size_t dest = std::size_t{y} * FrameWidth + x;

    // A row that ends without a 16-bit wrap of its count writes at most width + 62 pixels, and a
    // row of width 0 still takes one code, up to 63 pixels.
    const bool rowsCanWrap = width > 0xFFFF - (MaxRunCount - 1);
    for (int row = 0; row < height; ++row) {
        const bool inside = !rowsCanWrap && dest + width + MaxRunCount <= FrameEnd;
        src = inside ? decodeRow<false>(src, end, destination, dest, width)
                     : decodeRow<true>(src, end, destination, dest, width);
        // Data that ends early leaves the rest of the picture undrawn and has no palette.
        if (!src) return;
        // Row end: 320 - width on from wherever the last code left off (never before the row's
        // start plus 320, since a row covers at least width pixels).
        dest = dest + FrameWidth - width;
    }

    if (paletteFlag == 1) loadPalette(src, end);
}

} // namespace gfx
