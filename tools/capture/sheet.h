// The contact sheet: one frame of each scene on one picture, in scene order, each labelled with
// its scene number and the MusicClock of that frame.
#pragma once

#include "show/timeline.h"
#include "sound/song_clock.h"
#include "tools/capture/picture.h"

#include <array>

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

// Picks each scene's tile as the show runs: the first presented frame whose song time is at or
// past the scene's showcase moment in the scene table, or the scene's last frame when the song
// never gets there (the scene ends first, or the run does).
struct SheetPicker {
    bool aspect = false;
    std::array<bool, show::SceneCount + 1> tileTaken{}; // by scene number, 1 to 18
    std::vector<SheetTile> tiles;
};
// Each presented frame, with whether it is its scene's last (show::presentedFrameIsLast).
void sheetFramePresented(SheetPicker& picker, int scene, sound::SongTime now, bool lastOfScene,
                         const std::uint8_t* pixels, const std::uint8_t* dac);

} // namespace capture
