// The page's start screen: the show's first picture (the first title card, in the main palette
// it fades in to) as the poster of a later visit, drawn at the text screen's 640x400 with each
// pixel doubled, so that the canvas keeps the size the page gives the text screen. Nothing of the
// show's own state (BackBuffer, the DAC) is touched.
#include "gfx/image_bank.h"
#include "gfx/pcx.h"
#include "platform/display.h"
#include "platform/web/web_bridge.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int Width = 320, Height = 200;

// The 256-colour palette a PCX file ends with (its marker, then 768 bytes of 8-bit components),
// in the DAC's 6 bits and back to 8 as the screen shows them; black where the file has none.
std::array<std::uint32_t, 256> palette(std::span<const std::uint8_t> picture) {
    std::array<std::uint32_t, 256> out{};
    out.fill(0xFF000000u);
    if (picture.size() < 769 || picture[picture.size() - 769] != 0x0C) return out;
    const std::uint8_t* rgb = picture.data() + picture.size() - 768;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t r = platform::dacTo8Bit(rgb[i * 3] >> 2), g = platform::dacTo8Bit(rgb[i * 3 + 1] >> 2),
                            b = platform::dacTo8Bit(rgb[i * 3 + 2] >> 2);
        out[std::size_t(i)] = r | g << 8 | b << 16 | 0xFF000000u;
    }
    return out;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void vartelio_poster() {
    std::vector<std::uint8_t> frame(std::size_t(Width) * Height, 0);
    gfx::blitPcx(0, 0, gfx::imageBytes(gfx::IMG_04), frame.data(), 0);
    const auto colours = palette(gfx::imageBytes(gfx::IMG_18));
    std::vector<std::uint32_t> rgba(std::size_t(Width) * Height * 4);
    for (int y = 0; y < Height * 2; ++y)
        for (int x = 0; x < Width * 2; ++x)
            rgba[std::size_t(y) * Width * 2 + std::size_t(x)] = colours[frame[std::size_t(y / 2) * Width + std::size_t(x / 2)]];
    web_present(reinterpret_cast<const std::uint8_t*>(rgba.data()), Width * 2, Height * 2, -1, 0, 0);
}
}
