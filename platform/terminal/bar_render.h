// The player's bar as pixels: one line of the text screen's 8x16 font over a dark band, with a
// pause or play mark, for any presenter to lay over the bottom of the shown picture (the window's
// renderer, its plain surface, the page's canvas), so that all draw it alike.
#pragma once

#include "platform/player.h"
#include "platform/terminal/text_font.h"

#include <cstdint>

namespace platform {

inline constexpr int BarColumns = 80;
inline constexpr int BarPixelWidth = BarColumns * GlyphWidth;
inline constexpr int BarPixelHeight = GlyphHeight + 4;

// The band's colours as 0xAARRGGBB: the background is three quarters opaque.
inline constexpr std::uint32_t BarBackground = 0xC0000000u;
inline constexpr std::uint32_t BarText = 0xFFFFFFFFu;

// Draws `bar` into BarPixelWidth x BarPixelHeight pixels of 0xAARRGGBB, `pitch` pixels a row: the
// mark, the left text after it, the right text against the right edge.
void drawBar(const Bar& bar, const TextGlyphs& glyphs, std::uint32_t* pixels, int pitch);

// Lays the bar's pixels over an opaque 0xXXRRGGBB picture of width x height (`pitch` pixels a
// row), scaled by nearest pixels to the picture's width and standing on its bottom edge: the plain
// surface's way, where no renderer blends.
void blendBar(const std::uint32_t* bar, std::uint32_t* picture, int width, int height, int pitch);

} // namespace platform
