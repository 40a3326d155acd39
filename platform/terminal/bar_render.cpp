// The player's bar drawn with the text screen's font, and its blend over a picture.
#include "platform/terminal/bar_render.h"

#include <cstring>

namespace platform {
namespace {

constexpr int Top = 2; // the glyphs' first row in the band

// Lit pixels alone are written, so the background must already be in place. The column is not
// checked here; drawText keeps it within the band.
void drawGlyph(const TextGlyphs& glyphs, std::uint8_t code, int column, std::uint32_t* pixels, int pitch) {
    for (int row = 0; row < GlyphHeight; ++row) {
        const std::uint8_t bits = glyphs[code][std::size_t(row)];
        std::uint32_t* out = pixels + (Top + row) * pitch + column * GlyphWidth;
        for (int x = 0; x < GlyphWidth; ++x)
            if (bits & (0x80 >> x)) out[x] = BarText;
    }
}

// A negative start column skips characters without shifting the rest, so a text too long for the
// band loses its beginning there and its end at column 80.
void drawText(const TextGlyphs& glyphs, const char* text, int column, std::uint32_t* pixels, int pitch) {
    for (; *text && column < BarColumns; ++text, ++column)
        if (column >= 0) drawGlyph(glyphs, std::uint8_t(*text), column, pixels, pitch);
}

// Two upright bars (paused) or a triangle pointing right (playing), in the first two columns.
void drawMark(bool paused, std::uint32_t* pixels, int pitch) {
    for (int row = 0; row < GlyphHeight - 4; ++row) {
        std::uint32_t* out = pixels + (Top + 2 + row) * pitch + 4;
        if (paused) {
            for (int x = 0; x < 3; ++x) out[x] = out[x + 6] = BarText;
        } else {
            // With 16-row glyphs the mark has 12 rows and half is 6: reach climbs 0 to 5, then
            // falls 5 to 0, so the tip is 6 pixels wide.
            const int half = (GlyphHeight - 4) / 2;
            const int reach = row < half ? row : GlyphHeight - 5 - row;
            for (int x = 0; x <= reach; ++x) out[x] = BarText;
        }
    }
}

} // namespace

void drawBar(const Bar& bar, const TextGlyphs& glyphs, std::uint32_t* pixels, int pitch) {
    for (int y = 0; y < BarPixelHeight; ++y)
        for (int x = 0; x < BarPixelWidth; ++x) pixels[y * pitch + x] = BarBackground;
    drawMark(bar.paused, pixels, pitch);
    drawText(glyphs, bar.left.data(), 3, pixels, pitch);
    // One blank column stays at the right edge: 5 characters start at column 74 and end at 78.
    const int rightLength = int(strnlen(bar.right.data(), bar.right.size()));
    drawText(glyphs, bar.right.data(), BarColumns - 1 - rightLength, pixels, pitch);
}

void blendBar(const std::uint32_t* bar, std::uint32_t* picture, int width, int height, int pitch) {
    if (width <= 0 || height <= 0) return;
    // Keeps the bar's proportions: a 1280-pixel width gives 40 rows. Below 32 pixels this is 0,
    // and the loop then never runs, so the division by bandHeight is never reached.
    const int bandHeight = width * BarPixelHeight / BarPixelWidth;
    // In a picture lower than the band, drawing starts at row 0 while the bar row still counts
    // from the band's true top, so the bar's upper part is cut off.
    for (int y = height - bandHeight < 0 ? 0 : height - bandHeight; y < height; ++y) {
        const int by = (y - (height - bandHeight)) * BarPixelHeight / bandHeight;
        std::uint32_t* out = picture + std::size_t(y) * std::size_t(pitch);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t over = bar[by * BarPixelWidth + x * BarPixelWidth / width];
            const std::uint32_t alpha = over >> 24;
            const std::uint32_t under = out[x];
            std::uint32_t mixed = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t a = (over >> shift) & 0xFF;
                const std::uint32_t b = (under >> shift) & 0xFF;
                // Each channel stays within 255 and cannot spill into its neighbour. Background
                // alpha C0h (192) over white gives 255 * 63 / 255 = 63; text at alpha 255 replaces
                // the picture.
                mixed |= ((a * alpha + b * (255 - alpha)) / 255) << shift;
            }
            out[x] = mixed;
        }
    }
}

} // namespace platform
