// The contact sheet: one frame of each scene on one picture, in scene order, each labelled with
// its scene number and the MusicClock of that frame.
#pragma once

#include "tools/capture/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct SheetTile {
    int scene = 0;
    std::uint16_t position = 0;
    std::uint16_t row = 0;
    RgbImage frame;
};

// "SCENE 12  (13, 58)"
std::string tileLabel(const SheetTile& tile);

// Tiles of equal size laid out `columns` to a row, the label under each.
RgbImage composeSheet(const std::vector<SheetTile>& tiles, int columns);

// Draws text in a 5 x 7 pixel font, each font pixel as scale x scale, top-left at (x, y).
// Characters outside the font's set (digits, the letters of "SCENE", "(", ")", ",", space) are
// left blank.
void drawText(RgbImage& image, int x, int y, const std::string& text, int scale, const std::uint8_t colour[3]);

} // namespace capture
