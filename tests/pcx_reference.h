// A plain, byte-at-a-time decoder of the same picture format, written for clarity, not speed:
// what the fast blitter must produce, byte for byte, on any input. Used by the tests and the fuzzer
// to check the blitter's quick paths against it.
#pragma once

#include "gfx/frame.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace pcxref {

// Draws picture at (x, y) into a frame of gfx::FrameBytes bytes; no palette.
inline void decode(std::uint16_t x, std::uint16_t y, std::span<const std::uint8_t> picture, std::uint8_t* frame) {
    if (picture.size() < 128 || picture[0] != 0x0A || picture[1] != 0x05) return;
    const auto width = static_cast<std::uint16_t>((picture[8] | picture[9] << 8) + 1);
    const int height = picture[10] + 1;
    std::size_t at = 128;
    std::size_t dest = std::size_t{y} * gfx::FrameWidth + x;
    auto put = [&](std::uint8_t value) {
        if (dest < std::size_t(gfx::FrameBytes)) frame[dest] = value;
        ++dest;
    };
    for (int row = 0; row < height; ++row) {
        std::uint16_t count = 0;
        do {
            if (at >= picture.size()) return;
            const std::uint8_t code = picture[at++];
            if (code >= 0xC0) {
                if (at >= picture.size()) return;
                const std::uint8_t value = picture[at++];
                for (int i = 0; i < (code & 0x3F); ++i) {
                    if (value == 0xFF) ++dest;
                    else put(value);
                }
                count = static_cast<std::uint16_t>(count + (code & 0x3F));
            } else {
                put(code);
                ++count;
            }
        } while (count < width);
        dest += gfx::FrameWidth - width;
    }
}

} // namespace pcxref
