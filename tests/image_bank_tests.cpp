// The built-in pictures against the rules the show relies on (geometry, colours, palettes, the
// places they are drawn), and drawImage: palette loads, portraits in their windows, labels.
#include "gfx/frame.h"
#include "gfx/image_bank.h"
#include "gfx/palette.h"
#include "gfx/pcx.h"
#include "platform/headless/controls.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

using gfx::ImageId;

// Checks the stored pictures in two ways. A strict decoder local to the tests reads the raw bytes
// and compares them with a table of expected boxes, colours and places; then drawImage runs on the
// headless platform, and the back buffer and DAC are compared with those decodes or with what
// blitPcx produces. Colour 255 marks a pixel that is not drawn, so the comparisons treat it as a
// hole. The back buffer and DAC are global, so the fixture prepares them before a test, and tests
// that draw several pictures restore the ground in between.
struct Box {
    int x0, y0, x1, y1;
    bool operator==(const Box&) const = default;
};

constexpr Box FullFrame{0, 0, 319, 199};
// Corners are inclusive, so this is 174 columns by 172 rows, the size of the window that the
// backgrounds leave for a portrait.
constexpr Box Portrait{0, 0, 173, 171};

struct Point {
    int x, y;
};

// What each picture must be: its box, the colours it may use, the places the show draws it.
struct Expected {
    // Bounds of the pixels other than 255, in the picture's own coordinates; a place in drawnAt is
    // added to them to get screen positions.
    Box box;
    std::vector<std::pair<int, int>> colourSpans; // inclusive ranges
    std::vector<Point> drawnAt;
};

// The window corners in IMG_25 and IMG_22, in that order. At x = 8 a portrait ends at column 8 +
// 173 = 181.
const std::vector<Point> PortraitPlaces{{73, 14}, {8, 14}};

// Indexed by picture id, so the order of the rows matters and a new picture needs its row at the
// matching position.
const std::array<Expected, gfx::ImageCount> Pictures{{
    /* 00 */ {{0, 0, 120, 127}, {{6, 254}}, {{0, 0}, {29, 36}, {171, 36}, {100, 36}}},
    /* 01 */ {{0, 0, 120, 127}, {{0, 254}}, {{171, 36}, {29, 36}, {100, 36}}},
    /* 02 */ {FullFrame, {{0, 247}}, {{0, 0}}},
    /* 03 */ {FullFrame, {{0, 0}, {32, 32}, {48, 62}}, {{0, 0}}},
    /* 04 */ {FullFrame, {{0, 4}, {32, 32}, {55, 63}}, {{0, 0}}},
    /* 05 */ {FullFrame, {{0, 0}, {31, 32}, {99, 111}}, {{0, 0}}},
    /* 06 */ {FullFrame, {{0, 0}, {31, 32}, {117, 127}}, {{0, 0}}},
    /* 07 */ {{80, 84, 240, 115}, {{32, 32}}, {{0, 0}}},
    /* 08 */ {{78, 84, 241, 115}, {{32, 32}}, {{0, 0}}},
    /* 09 */ {{48, 86, 271, 114}, {{31, 31}}, {{0, 0}}},
    /* 10 */ {{0, 0, 81, 173}, {{31, 31}}, {{213, 13}}},
    /* 11 */ {{0, 0, 122, 173}, {{31, 31}}, {{190, 13}}},
    /* 12 */ {{0, 0, 123, 173}, {{31, 31}}, {{189, 13}}},
    /* 13 */ {{0, 0, 117, 173}, {{31, 31}}, {{192, 13}}},
    /* 14 */ {{0, 0, 115, 175}, {{31, 31}}, {{193, 13}}},
    /* 15 */ {{0, 0, 131, 173}, {{31, 31}}, {{186, 13}}},
    /* 16 */ {{0, 0, 118, 173}, {{31, 31}}, {{195, 13}}},
    /* 17 */ {{0, 0, 156, 138}, {{0, 31}}, {{82, 31}}},
    /* 18 */ {FullFrame, {{0, 0}}, {{0, 0}}},
    /* 19 */ {{0, 0, 30, 28}, {{0, 31}, {33, 63}}, {{152, 58}, {152, 55}, {150, 25}}},
    /* 20 */ {Portrait, {{2, 31}}, PortraitPlaces},
    /* 21 */ {Portrait, {{2, 30}}, PortraitPlaces},
    /* 22 */ {FullFrame, {{0, 31}, {33, 250}}, {{0, 0}}},
    /* 23 */ {Portrait, {{1, 31}}, PortraitPlaces},
    /* 24 */ {Portrait, {{6, 31}}, PortraitPlaces},
    /* 25 */ {FullFrame, {{0, 31}, {33, 250}}, {{0, 0}}},
    /* 26 */ {Portrait, {{5, 31}}, PortraitPlaces},
    /* 27 */ {Portrait, {{0, 31}}, PortraitPlaces},
    /* 28 */ {Portrait, {{3, 29}}, PortraitPlaces},
}};

// A picture decoded by the strict rules of the bank's files: header fields, runs that end at
// their row's end, the palette trailer right after the pixel data and nothing after it.
struct Decoded {
    // Stays false on every early return, when pixels may be only partly filled and the palette is
    // still zero.
    bool ok = false;
    std::vector<std::uint8_t> pixels; // 320 x 200
    std::array<std::uint8_t, 768> palette{}; // 6-bit levels, as the DAC takes them
};

// Little-endian 16-bit read without a bounds check; the caller must have made sure that at + 1
// lies inside the data.
int word(std::span<const std::uint8_t> p, std::size_t at) { return p[at] | (p[at + 1] << 8); }

Decoded decodeStrict(std::span<const std::uint8_t> p) {
    Decoded d;
    // The size test comes first so that the header reads after it stay in bounds: 128 header bytes
    // plus 769 for the palette marker and its 256 RGB triples. The rest demands version 5,
    // run-length coding, 8 bits in one plane, a window from (0, 0) to (319, 199) and 320 bytes a
    // line.
    if (p.size() < 128 + 769 || p[0] != 0x0A || p[1] != 5 || p[2] != 1 || p[3] != 8 || word(p, 4) != 0 ||
        word(p, 6) != 0 || word(p, 8) != 319 || word(p, 10) != 199 || p[65] != 1 || word(p, 66) != 320)
        return d;
    std::size_t at = 128;
    for (int row = 0; row < 200; ++row) {
        // Counted afresh for a row, because a run may not carry over into the next one.
        int count = 0;
        while (count < 320) {
            if (at >= p.size()) return d;
            std::uint8_t b = p[at++];
            // Both top bits set mean a run: the low six bits are the length and the next byte is
            // the colour, so C5 1F adds five pixels of colour 31. Colours from 192 up therefore
            // need a run even for a single pixel, as in C1 FF for one hole.
            if (b >= 0xC0) {
                if (at >= p.size()) return d;
                int n = b & 0x3F;
                d.pixels.insert(d.pixels.end(), std::size_t(n), p[at++]);
                count += n;
            } else {
                d.pixels.push_back(b);
                ++count;
            }
        }
        // The loop stops at 320 or beyond, so a run that crosses the row's end is caught here: 310
        // pixels and a run of 20 give 330. Passing this for all rows guarantees exactly 64000
        // pixels.
        if (count != 320) return d;
    }
    // Equality rejects both a gap before the palette and bytes after it. It is tested first, which
    // also keeps the read of the 0x0C marker in bounds.
    if (at + 769 != p.size() || p[at] != 0x0C) return d;
    // The file stores 8-bit levels; dropping two bits gives the DAC's range, so 255 becomes 63 and
    // 124 becomes 31.
    for (int i = 0; i < 768; ++i) d.palette[std::size_t(i)] = std::uint8_t(p[at + 1 + std::size_t(i)] >> 2);
    d.ok = true;
    return d;
}

Decoded picture(int id) { return decodeStrict(gfx::imageBytes(ImageId(id))); }

std::array<std::uint8_t, 3> entry(const std::array<std::uint8_t, 768>& pal, int i) {
    return {pal[std::size_t(3 * i)], pal[std::size_t(3 * i + 1)], pal[std::size_t(3 * i + 2)]};
}

TEST(ImageBank, EveryPictureKeepsItsGeometryColoursAndPlaces) {
    const Decoded main = picture(gfx::IMG_18);
    // A failed decode would leave a zero palette, and the comparisons below would then report
    // misleading colour differences.
    ASSERT_TRUE(main.ok);
    for (int id = 0; id < gfx::ImageCount; ++id) {
        SCOPED_TRACE(testing::Message() << "IMG_" << (id < 10 ? "0" : "") << id);
        const Expected& want = Pictures[std::size_t(id)];
        const Decoded d = picture(id);
        ASSERT_TRUE(d.ok) << "not a 320x200 8-bit RLE PCX with its palette right after the pixels";

        // Starts inside out, so the first drawn pixel sets all four sides. A picture made only of
        // holes keeps this box and fails the comparison.
        Box box{320, 200, -1, -1};
        std::set<int> used;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                int c = d.pixels[std::size_t(y * 320 + x)];
                if (c == 255) continue;
                used.insert(c);
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
            }
        EXPECT_EQ(box, want.box);
        if (want.box == FullFrame) {
            EXPECT_EQ(used.count(255), 0u);
        }
        // Works on the set of distinct colours, so a wrong colour is reported once and not for
        // every pixel that has it.
        for (int c : used) {
            bool inSpan = false;
            for (auto [lo, hi] : want.colourSpans) inSpan = inSpan || (lo <= c && c <= hi);
            EXPECT_TRUE(inSpan) << "colour " << c;
            // The show flickers and whitens colour 32: only the title cards and two captions use it.
            if (c == 32) {
                EXPECT_TRUE(id >= gfx::IMG_03 && id <= gfx::IMG_08);
            }
            // Pictures in the main palette store it, except colour 32 of the cards and captions.
            if (id != gfx::IMG_00 && id != gfx::IMG_01 && c != 32) {
                // Only colours that the picture uses are compared; differences in its unused
                // palette entries are accepted.
                EXPECT_EQ(entry(d.palette, c), entry(main.palette, c)) << "colour " << c;
            }
        }
        if (id >= gfx::IMG_03 && id <= gfx::IMG_08) {
            EXPECT_EQ(used.count(32), 1u) << "lettering in colour 32";
        }
        if (id >= gfx::IMG_09 && id <= gfx::IMG_16) {
            EXPECT_EQ(used, std::set<int>{31}) << "lettering in white";
        }
        for (Point at : want.drawnAt) {
            // Beyond column 319 a picture would run on into the next row. IMG_15 comes close: 186
            // + 131 = 317.
            EXPECT_LE(at.x + box.x1, 319) << "drawn at (" << at.x << ", " << at.y << ")";
            EXPECT_LE(at.y + box.y1, 199) << "drawn at (" << at.x << ", " << at.y << ")";
        }
    }
}

TEST(ImageBank, MainAndPortraitPalettes) {
    const Decoded main = picture(gfx::IMG_18);
    ASSERT_TRUE(main.ok);
    for (int i = 0; i <= 30; ++i) {
        // The ramp climbs in steps of two, reaching 60 at entry 30; entry 31 then jumps to full
        // white at 63, not 62.
        auto level = std::uint8_t(2 * i);
        EXPECT_EQ(entry(main.palette, i), (std::array<std::uint8_t, 3>{level, level, level})) << i;
    }
    EXPECT_EQ(entry(main.palette, 31), (std::array<std::uint8_t, 3>{63, 63, 63}));
    // Every pixel is colour 0, so drawing this picture blanks the frame while loading the main
    // palette.
    for (std::uint8_t c : main.pixels) ASSERT_EQ(c, 0);

    auto a = gfx::imageBytes(gfx::IMG_00);
    auto b = gfx::imageBytes(gfx::IMG_01);
    // Both sizes must be known before stepping back 768 bytes from the end. The comparison then
    // covers the raw 8-bit palettes, including the low bits that the decoder drops.
    ASSERT_GE(a.size(), 768u);
    ASSERT_GE(b.size(), 768u);
    EXPECT_TRUE(std::equal(a.end() - 768, a.end(), b.end() - 768, b.end()));
    EXPECT_EQ(entry(picture(gfx::IMG_00).palette, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

class DrawImage : public testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        gfx::resetPalette();
        gfx::allocBackBuffer();
    }
    void TearDown() override { gfx::freeBackBuffer(); }

    // Returns a copy, so a snapshot of the ground survives the draws that follow.
    static std::vector<std::uint8_t> frame() { return {gfx::BackBuffer, gfx::BackBuffer + gfx::FrameBytes}; }

    // The DAC must hold the picture's palette in entries 0..254 and the marker colour in 255.
    static void expectDacHolds(int id) {
        // The caller must have written 5, 6, 7 to entry 255 before drawing; finding it intact
        // shows that the palette load stopped at entry 254.
        const Decoded d = picture(id);
        for (int i = 0; i < 255; ++i) {
            std::uint8_t r, g, b;
            gfx::readDacEntry(std::uint8_t(i), r, g, b);
            ASSERT_EQ((std::array<std::uint8_t, 3>{r, g, b}), entry(d.palette, i)) << "entry " << i;
        }
        std::uint8_t r, g, b;
        gfx::readDacEntry(255, r, g, b);
        EXPECT_EQ((std::array<std::uint8_t, 3>{r, g, b}), (std::array<std::uint8_t, 3>{5, 6, 7}));
    }
};

TEST_F(DrawImage, PaletteCarriersLoadTheirPalettesAndLeaveEntry255) {
    for (int id : {gfx::IMG_18, gfx::IMG_00}) {
        // Filled again for each picture, so that holes show 9 and not what the previous picture
        // left.
        gfx::fillBuffer(9, gfx::BackBuffer);
        gfx::writeDacEntry(255, 5, 6, 7);
        gfx::drawImage(ImageId(id), 0, 0, 1);
        expectDacHolds(id);
        const Decoded d = picture(id);
        const auto f = frame();
        for (std::size_t i = 0; i < f.size(); ++i)
            ASSERT_EQ(f[i], d.pixels[i] == 255 ? 9 : d.pixels[i]) << "byte " << i;
    }
}

TEST_F(DrawImage, APortraitCoversItsBackgroundsWindowExactly) {
    const std::pair<ImageId, Point> backgrounds[] = {{gfx::IMG_25, {73, 14}}, {gfx::IMG_22, {8, 14}}};
    const ImageId portraits[] = {gfx::IMG_20, gfx::IMG_21, gfx::IMG_23, gfx::IMG_24,
                                 gfx::IMG_26, gfx::IMG_27, gfx::IMG_28};
    for (auto [background, at] : backgrounds) {
        gfx::drawImage(background, 0, 0, 0);
        const auto ground = frame();
        // the dark window is exactly the rectangle of colour 0
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                bool inWindow = x >= at.x && x < at.x + 174 && y >= at.y && y < at.y + 172;
                // Checked in both directions: a colour 0 outside the window fails just as a
                // different colour inside it does.
                ASSERT_EQ(ground[std::size_t(y * 320 + x)] == 0, inWindow) << x << ", " << y;
            }
        for (ImageId portrait : portraits) {
            // Puts the empty window back, so a pixel that this portrait failed to draw can't be
            // hidden by the one before it.
            gfx::copyBuffer(ground.data(), gfx::BackBuffer);
            gfx::drawImage(portrait, std::uint16_t(at.x), std::uint16_t(at.y), 0);
            const auto f = frame();
            const Decoded p = picture(portrait);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                    std::size_t i = std::size_t(y * 320 + x);
                    bool inWindow = x >= at.x && x < at.x + 174 && y >= at.y && y < at.y + 172;
                    // Screen (73, 14) maps to the portrait's pixel 0 in the first background. A
                    // hole inside the window would fail too, since the frame would keep the
                    // ground's 0 where 255 is expected.
                    std::uint8_t want = inWindow ? p.pixels[std::size_t((y - at.y) * 320 + x - at.x)] : ground[i];
                    ASSERT_EQ(f[i], want) << "portrait " << int(portrait) << " at " << x << ", " << y;
                }
        }
    }
}

TEST_F(DrawImage, ALabelChangesOnlyItsLettering) {
    const std::pair<ImageId, Point> labels[] = {
        {gfx::IMG_13, {192, 13}}, {gfx::IMG_16, {195, 13}}, {gfx::IMG_15, {186, 13}}, {gfx::IMG_10, {213, 13}},
        {gfx::IMG_14, {193, 13}}, {gfx::IMG_11, {190, 13}}, {gfx::IMG_12, {189, 13}}};
    // Builds the scene the labels are laid over: the background whose window starts at (8, 14),
    // with a portrait filling it.
    gfx::drawImage(gfx::IMG_22, 0, 0, 0);
    gfx::drawImage(gfx::IMG_23, 8, 14, 0);
    const auto ground = frame();
    for (auto [label, at] : labels) {
        gfx::copyBuffer(ground.data(), gfx::BackBuffer);
        gfx::drawImage(label, std::uint16_t(at.x), std::uint16_t(at.y), 0);
        const auto f = frame();
        const Decoded l = picture(label);
        int lettering = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                std::size_t i = std::size_t(y * 320 + x);
                int lx = x - at.x, ly = y - at.y;
                // The sign tests must come first, because left of or above the label's origin the
                // index would point at a wrong pixel or before the start.
                bool ink = lx >= 0 && ly >= 0 && l.pixels[std::size_t(ly * 320 + lx)] != 255;
                lettering += ink;
                ASSERT_EQ(f[i], ink ? 31 : ground[i]) << "label " << int(label) << " at " << x << ", " << y;
                // the label lies right of the portrait, whose window ends at column 181
                if (ink) {
                    ASSERT_GT(x, 181);
                }
            }
        // A label without lettering would pass the pixel comparison, so some ink is required.
        EXPECT_GT(lettering, 0);
    }
}

} // namespace

// Each picture is decoded at its first draw and drawn from the kept decode after it: the frame and
// the DAC stay exactly as the blitter leaves them, at the show's places and at places where the
// picture runs on into the next row or past the frame's end, also once the decodes were let go.
TEST_F(DrawImage, PicturesDecodedOnceDrawAsTheBlitterDoes) {
    // The last two places force the cut at the frame's end: (300, 190) starts at byte 61100 and
    // leaves 2900 bytes, and (0, 199) leaves one row of 320.
    const Point places[] = {{0, 0}, {73, 14}, {8, 14}, {213, 13}, {300, 190}, {0, 199}};
    std::vector<std::uint8_t> noise(gfx::FrameBytes);
    // A varied ground reveals both a hole that was painted and a pixel that landed in the wrong
    // place, which a flat fill could hide.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 7 + (i >> 8));
    std::vector<std::uint8_t> expected(gfx::FrameBytes);
    // Earlier tests may already have drawn some pictures, so the second round, after the decodes
    // are let go, is the one sure to start without them.
    for (int round = 0; round < 2; ++round) {
        for (int id = 0; id < gfx::ImageCount; ++id) {
            for (const Point at : places) {
                for (int draw = 0; draw < 2; ++draw) {
                    gfx::writeDacEntry(255, 5, 6, 7);
                    // The reference frame is rebuilt from the noise for every draw, since the blit
                    // below writes into it.
                    expected = noise;
                    gfx::blitPcx(std::uint16_t(at.x), std::uint16_t(at.y), gfx::imageBytes(ImageId(id)), expected.data(), 1);
                    const auto dacAfterBlit = std::vector<std::uint8_t>(platform::headless::dacTable(),
                                                                        platform::headless::dacTable() + 768);
                    gfx::copyBuffer(noise.data(), gfx::BackBuffer);
                    // Spoils the palette that the reference blit has just loaded; otherwise a
                    // drawImage that skipped its own load would still match the snapshot.
                    gfx::writeDacEntry(0, 1, 1, 1);
                    gfx::drawImage(ImageId(id), std::uint16_t(at.x), std::uint16_t(at.y), 1);
                    ASSERT_EQ(frame(), expected) << "picture " << id << " at " << at.x << ", " << at.y << ", draw " << draw;
                    ASSERT_EQ(std::vector<std::uint8_t>(platform::headless::dacTable(), platform::headless::dacTable() + 768),
                              dacAfterBlit)
                        << "picture " << id << ", draw " << draw;
                }
            }
        }
        gfx::forgetDecodedImages();
    }
}
