// The bodies of the fuzz targets, shared by the libFuzzer programs and the regression test that
// replays the seed corpus and every crash once found.
#pragma once

#include "gfx/frame.h"
#include "gfx/pcx.h"
#include "platform/headless.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace fuzz {

// Two bytes of x, two of y, one palette flag, then the picture. The frame and the picture each sit
// in a heap block of exactly their size, so the sanitizer sees any byte read or written outside.
inline int pcx(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const auto x = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const auto y = static_cast<std::uint16_t>(data[2] | data[3] << 8);
    const std::uint8_t flag = data[4] & 1;
    const std::size_t pictureBytes = size - 5;
    auto picture = std::make_unique<std::uint8_t[]>(pictureBytes ? pictureBytes : 1);
    std::memcpy(picture.get(), data + 5, pictureBytes);
    auto frame = std::make_unique<std::uint8_t[]>(gfx::FrameBytes);
    gfx::blitPcx(x, y, std::span<const std::uint8_t>(picture.get(), pictureBytes), frame.get(), flag);
    return 0;
}

} // namespace fuzz
