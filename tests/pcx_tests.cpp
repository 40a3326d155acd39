// The PCX blitter: hand-built pictures decoded into a frame, the palette trailer, malformed data.
#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/pcx.h"
#include "platform/display.h"
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 128-byte header for a width x height picture, followed by the given codes.
Bytes picture(int width, int height, const Bytes& codes) {
    Bytes p(128 + codes.size(), 0);
    p[0] = 0x0A;
    p[1] = 0x05;
    p[2] = 1;
    p[3] = 8;
    p[8] = std::uint8_t((width - 1) & 0xFF);
    p[9] = std::uint8_t((width - 1) >> 8);
    p[10] = std::uint8_t((height - 1) & 0xFF);
    p[11] = std::uint8_t((height - 1) >> 8);
    std::copy(codes.begin(), codes.end(), p.begin() + 128);
    return p;
}

TEST(Pcx, SmokeRunsAndLiterals) {
    Bytes frame(gfx::FrameBytes, 7);
    gfx::blitPcx(1, 1, picture(4, 1, {0xC2, 9, 0x05, 0x06}), frame.data(), 0);
    EXPECT_EQ(frame[320], 7);
    EXPECT_EQ(frame[321], 9);
    EXPECT_EQ(frame[322], 9);
    EXPECT_EQ(frame[323], 5);
    EXPECT_EQ(frame[324], 6);
    EXPECT_EQ(frame[325], 7);
}

} // namespace
