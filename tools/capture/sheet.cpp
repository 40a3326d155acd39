// Contact sheet layout and the small bitmap font of its labels.
#include "tools/capture/sheet.h"

#include "show/timeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace capture {
namespace {

// A glyph: seven rows of five pixels, the leftmost in bit 4.
struct Glyph {
    char character;
    std::array<std::uint8_t, 7> rows;
};

constexpr Glyph Font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
};

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
// One font column more than the glyph's width, which leaves a gap between characters.
constexpr int GlyphAdvance = 6;
constexpr int LabelScale = 2;
constexpr int Gap = 8;
// The text takes 7 * 2 = 14 pixels, with 4 above and 4 below, so 22 in all.
constexpr int LabelHeight = GlyphHeight * LabelScale + 2 * 4;

constexpr std::uint8_t Background[3] = {24, 24, 28};
constexpr std::uint8_t LabelColour[3] = {235, 235, 235};

// Gives null for a character without a glyph, the space among them; drawText then leaves its cell
// blank.
const Glyph* findGlyph(char c) {
    for (const Glyph& glyph : Font)
        if (glyph.character == c) return &glyph;
    return nullptr;
}

void fill(RgbImage& image, const std::uint8_t colour[3]) {
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) std::copy_n(colour, 3, image.rgb.begin() + long(i));
}

// Copies whole rows without clipping, so the picture must fit inside `into` at this place.
// composeSheet sizes the sheet for that.
void paste(RgbImage& into, const RgbImage& picture, int left, int top) {
    for (int y = 0; y < picture.height; ++y) {
        const auto from = picture.rgb.begin() + long(y) * picture.width * 3;
        std::copy_n(from, picture.width * 3, into.rgb.begin() + (long(top + y) * into.width + left) * 3);
    }
}

} // namespace

std::string tileLabel(const SheetTile& tile) {
    char text[48];
    // The buffer holds the longest possible label: a full-width int and two five-digit numbers
    // come to 33 characters.
    std::snprintf(text, sizeof text, "SCENE %d  (%u, %u)", tile.scene, unsigned(tile.position), unsigned(tile.row));
    return text;
}

// Walks the enlarged pixels and divides back to the font's: at scale 2, gx 0 and 1 both fall in
// font column 0. Pixels outside the image are skipped one by one, so text may run over any edge.
void drawText(RgbImage& image, int x, int y, const std::string& text, int scale, const std::uint8_t colour[3]) {
    for (char c : text) {
        if (const Glyph* glyph = findGlyph(c)) {
            for (int gy = 0; gy < GlyphHeight * scale; ++gy)
                for (int gx = 0; gx < GlyphWidth * scale; ++gx) {
                    // 0x10 is the leftmost column's bit and moves right with gx: at scale 2, gx 4
                    // tests 0x10 >> 2 = 0x04, the middle column.
                    if (!(glyph->rows[std::size_t(gy / scale)] & (0x10 >> (gx / scale)))) continue;
                    const int px = x + gx, py = y + gy;
                    if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                    std::copy_n(colour, 3, image.rgb.begin() + (long(py) * image.width + px) * 3);
                }
        }
        // The pen moves on for characters without a glyph too, which is how spaces get their
        // width.
        x += GlyphAdvance * scale;
    }
}

// The first tile's size sets the grid for all of them, so the tiles must be equal in size, and
// `columns` must be at least 1 because it is a divisor.
RgbImage composeSheet(const std::vector<SheetTile>& tiles, int columns) {
    RgbImage sheet;
    if (tiles.empty()) return sheet;
    const int tileWidth = tiles.front().frame.width;
    const int tileHeight = tiles.front().frame.height;
    const int count = int(tiles.size());
    // With fewer tiles than columns the sheet is only as wide as the tiles it has.
    const int used = std::min(columns, count);
    // Rounds up so that a part-filled last row counts: 18 tiles in 4 columns give (18 + 3) / 4 = 5
    // rows.
    const int rows = (count + columns - 1) / columns;
    sheet.width = Gap + used * (tileWidth + Gap);
    sheet.height = Gap + rows * (tileHeight + LabelHeight + Gap);
    sheet.rgb.resize(std::size_t(sheet.width) * std::size_t(sheet.height) * 3);
    fill(sheet, Background);
    for (int i = 0; i < count; ++i) {
        // Tile 5 in 4 columns lands in column 5 % 4 = 1 and row 5 / 4 = 1, both counted from 0.
        const int left = Gap + (i % columns) * (tileWidth + Gap);
        const int top = Gap + (i / columns) * (tileHeight + LabelHeight + Gap);
        paste(sheet, tiles[std::size_t(i)].frame, left, top);
        drawText(sheet, left + 2, top + tileHeight + 4, tileLabel(tiles[std::size_t(i)]), LabelScale, LabelColour);
    }
    return sheet;
}

void sheetFramePresented(SheetPicker& picker, int scene, sound::SongTime now, bool lastOfScene,
                         const std::uint8_t* pixels, const std::uint8_t* dac) {
    // Scene numbers start at 1, so slot 0 of tileTaken stays unused and the table is indexed with
    // scene - 1. A scene that already has its tile is passed over here, which keeps it to one.
    if (scene < 1 || std::size_t(scene) >= picker.tileTaken.size() || picker.tileTaken[std::size_t(scene)]) return;
    const sound::SongTime point = show::scenes()[std::size_t(scene - 1)].showcase;
    // Position is compared first, and the row only within the same position: for a showcase at
    // (13, 58), (14, 0) has reached it and (13, 57) has not.
    const bool reached = now.position > point.position || (now.position == point.position && now.row >= point.row);
    // Before its showcase moment a frame stands for its scene only when the scene ends with it;
    // the screen is read only then, never kept frame by frame.
    if (!reached && !lastOfScene) return;
    // The tile keeps the time of the frame really taken, which can be before or after the showcase
    // moment, so the label matches the picture.
    SheetTile tile{scene, now.position, now.row, {}};
    if (picker.aspect)
        screenToAspect(pixels, dac, 1, tile.frame);
    else
        screenToRgb(pixels, dac, tile.frame);
    picker.tiles.push_back(std::move(tile));
    picker.tileTaken[std::size_t(scene)] = true;
}

} // namespace capture
