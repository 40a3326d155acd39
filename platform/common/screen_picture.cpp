// The screen as a picture: video memory seen through the DAC as 8-bit RGB, and the 4:3
// enlargement a display of the time showed, as the capture tool's frames and the window's
// screenshots make them. Pixels are repeated first, so that the linear pass only ever blends two
// neighbouring rows of the same source pixel or of two adjacent ones.
#include "platform/common/screen_picture.h"

#include "platform/display.h"

namespace platform {

void dacToPalette(const std::uint8_t* dac, std::uint8_t palette[768]) {
    for (int i = 0; i < 768; ++i) palette[i] = platform::dacTo8Bit(dac[i]);
}

void screenToRgb(const std::uint8_t* videoMemory, const std::uint8_t* dac, RgbPicture& out) {
    std::uint8_t palette[768];
    dacToPalette(dac, palette);
    out.width = platform::ScreenWidth;
    out.height = platform::ScreenHeight;
    out.rgb.resize(std::size_t(platform::ScreenBytes) * 3);
    std::uint8_t* to = out.rgb.data();
    for (int i = 0; i < platform::ScreenBytes; ++i, to += 3) {
        const std::uint8_t* entry = palette + videoMemory[i] * 3;
        to[0] = entry[0];
        to[1] = entry[1];
        to[2] = entry[2];
    }
}

void screenToAspect(const std::uint8_t* videoMemory, const std::uint8_t* dac, int scale, RgbPicture& out) {
    RgbPicture flat;
    screenToRgb(videoMemory, dac, flat);
    const int width = platform::ScreenWidth * scale;
    const int tallRows = platform::ScreenHeight * scale;
    out.width = width;
    out.height = 240 * scale;
    out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);

    // One enlarged row: source row r, each pixel repeated scale times.
    std::vector<std::uint8_t> upper(std::size_t(width) * 3), lower(std::size_t(width) * 3);
    auto enlargedRow = [&](int tallRow, std::vector<std::uint8_t>& row) {
        const std::uint8_t* source = flat.rgb.data() + std::size_t(tallRow / scale) * platform::ScreenWidth * 3;
        for (int x = 0; x < width; ++x)
            for (std::size_t c = 0; c < 3; ++c) row[std::size_t(x) * 3 + c] = source[std::size_t(x / scale) * 3 + c];
    };

    // Output row y samples the enlarged picture at the centre of its span, in 1/256ths of a row.
    for (int y = 0; y < out.height; ++y) {
        const long centre256 = (long(2 * y + 1) * tallRows * 256) / (2L * out.height) - 128;
        const long clamped = centre256 < 0 ? 0 : centre256;
        int top = int(clamped >> 8);
        int weight = int(clamped & 255);
        if (top >= tallRows - 1) {
            top = tallRows - 1;
            weight = 0;
        }
        enlargedRow(top, upper);
        enlargedRow(weight ? top + 1 : top, lower);
        std::uint8_t* to = out.rgb.data() + std::size_t(y) * std::size_t(width) * 3;
        for (std::size_t i = 0; i < upper.size(); ++i)
            to[i] = std::uint8_t((upper[i] * (256 - weight) + lower[i] * weight + 128) >> 8);
    }
}

} // namespace platform
