// The text screen on the canvas: text memory drawn cell by cell in an 8x16 code page 437 font
// (640x400, the VGA's 16 text colours, a blinking underline cursor drawn by the page), and the
// DOS key input from the page's key events. The font is the PSF console font the page serves.
#include "platform/terminal/cp437.h"
#include "platform/terminal/text_font.h"
#include "platform/terminal/text_render.h"
#include "platform/textscreen.h"
#include "platform/common/text_state.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_platform.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr int PixelWidth = TextPixelWidth;
constexpr int PixelHeight = TextPixelHeight;
// Where the page puts the font before the program starts.
constexpr const char* FontPath = "/platform/cp437-8x16.psf";

// The text screen on the canvas. Only the main loop touches it (the page calls in only between
// the program's own waits).
struct CanvasText {
    bool open = false; // between openTextScreen and closeTextScreen
    TextGlyphs glyphs{}; // loaded on first use
    bool fontLoaded = false;
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(std::size_t(PixelWidth) * PixelHeight * 4); // the screen in canvas form
};
CanvasText canvas;

void loadFont() {
    if (canvas.fontLoaded) return;
    canvas.fontLoaded = true;
    loadTextFont(FontPath, canvas.glyphs); // no font: the cells show their colours only
}

std::uint32_t packed(TextColour c) {
    return std::uint32_t{c.red} | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue} << 16 | 0xFF000000u;
}

} // namespace

namespace web {

void showTextScreen() {
    loadFont();
    const auto& cells = text::memory();
    drawTextCells(cells.data(), canvas.glyphs, packed, reinterpret_cast<std::uint32_t*>(canvas.rgba.data()));
    const text::Cursor cursor = text::cursor();
    const bool cursorShown = cursor.column < TextColumns && cursor.row < TextRows;
    const std::uint8_t under =
        cursorShown ? cells[std::size_t(cursor.row * TextColumns + cursor.column) * 2 + 1] : std::uint8_t(0);
    const TextColour cursorColour = vgaTextColour(under & 0x0F);
    web_present(canvas.rgba.data(), PixelWidth, PixelHeight, cursorShown ? cursor.column : -1, cursor.row,
                cursorColour.red << 16 | cursorColour.green << 8 | cursorColour.blue);
}

} // namespace web

void openTextScreen() {
    text::setTextModeState();
    canvas.open = true;
    web::showTextScreen();
}

// The page's text screen is the VGA's own: closing it leaves text memory as it is, and the
// console's lines are written over it, as DOS writes them over the dialog's last screen.
void closeTextScreen() { canvas.open = false; }

bool textScreenOpen() { return canvas.open; }

std::uint16_t readTextKey() {
    web::showTextScreen();
    for (;;) {
        // The page gives a DOS key code, or minus the code point of a typed character.
        const int key = web_next_key();
        if (key >= 0) return std::uint16_t(key);
        const int code = unicodeToCp437(char32_t(-key));
        if (code >= 0) return std::uint16_t(code);
    }
}

} // namespace platform
