// The PC's 8x16 text font, read from a PSF console font, and text memory drawn with it into
// pixels: how the page's canvas and the show's window both show the 80x25 text screen.
#pragma once

#include "platform/terminal/text_render.h"
#include "platform/textscreen.h"

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int GlyphWidth = 8;
inline constexpr int GlyphHeight = 16;
inline constexpr int TextPixelWidth = TextColumns * GlyphWidth;
inline constexpr int TextPixelHeight = TextRows * GlyphHeight;

// The 256 glyphs in code page 437 order, 16 rows of 8 pixels each (top bit leftmost).
using TextGlyphs = std::array<std::array<std::uint8_t, GlyphHeight>, 256>;

// Reads a PSF font (version 1 or 2, 8x16). With a Unicode table, each code page 437 code takes the
// glyph of its Unicode character; without one the font is taken to be in code order. False, with
// every glyph blank, when the file cannot be read or is no such font.
bool loadTextFont(const char* path, TextGlyphs& glyphs);

// Draws text memory into TextPixelWidth x TextPixelHeight pixels, each colour packed by `pack`.
// The attribute's top bit is a bright background, as the terminal shows it: nothing blinks.
using PackColour = std::uint32_t (*)(TextColour colour);
void drawTextCells(const std::uint8_t* cells, const TextGlyphs& glyphs, PackColour pack, std::uint32_t* pixels);

} // namespace platform
