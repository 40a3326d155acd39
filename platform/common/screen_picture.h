// The screen as a picture: 8-bit RGB from video memory and the DAC, and its 4:3 enlargement, the
// same for the capture tool and the window's screenshots.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// An 8-bit RGB picture, row-major, three bytes a pixel.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The DAC's 6-bit levels as an 8-bit palette of 256 (r, g, b) entries.
void dacToPalette(const std::uint8_t* dac, std::uint8_t palette[768]);

// The 320 x 200 screen in 8-bit RGB.
void screenToRgb(const std::uint8_t* videoMemory, const std::uint8_t* dac, RgbPicture& out);

// The screen as a 4:3 display shows it: each pixel repeated scale times across and down, then the
// rows stretched linearly from 200 x scale to 240 x scale.
void screenToAspect(const std::uint8_t* videoMemory, const std::uint8_t* dac, int scale, RgbPicture& out);

} // namespace platform
