// The PCX blitter: hand-built pictures decoded into a frame with guard bytes on both sides, the
// palette trailer, and the malformed pictures the guard cuts or leaves undrawn.
#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/pcx.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "tests/pcx_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t Background = 0x5A; // what the frame holds before a draw
constexpr std::size_t Guard = 4096;       // bytes before and after the frame that must stay put
constexpr std::uint8_t GuardByte = 0xEE;

// A 128-byte header with the given Xmax and Ymax words, followed by the pixel codes and the tail.
Bytes picture(std::uint16_t xmax, std::uint16_t ymax, const Bytes& codes, const Bytes& tail = {}) {
    Bytes p(128 + codes.size() + tail.size(), 0);
    p[0] = 0x0A;
    p[1] = 0x05;
    p[2] = 1;
    p[3] = 8;
    p[8] = std::uint8_t(xmax & 0xFF);
    p[9] = std::uint8_t(xmax >> 8);
    p[10] = std::uint8_t(ymax & 0xFF);
    p[11] = std::uint8_t(ymax >> 8);
    p[65] = 1;
    std::copy(codes.begin(), codes.end(), p.begin() + 128);
    std::copy(tail.begin(), tail.end(), p.begin() + 128 + std::ptrdiff_t(codes.size()));
    return p;
}

// The palette trailer: marker 0Ch and 256 entries whose components are easy to tell apart.
Bytes trailer() {
    Bytes t{0x0C};
    for (int i = 0; i < 256; ++i) {
        t.push_back(std::uint8_t(i));
        t.push_back(std::uint8_t(255 - i));
        t.push_back(std::uint8_t(i * 4 + 2));
    }
    return t;
}

// A frame of Background inside guard bytes, so that a write outside the 64000 bytes shows.
struct GuardedFrame {
    Bytes bytes = Bytes(Guard + gfx::FrameBytes + Guard, GuardByte);
    GuardedFrame() { std::fill_n(frame(), gfx::FrameBytes, Background); }
    std::uint8_t* frame() { return bytes.data() + Guard; }
    bool guardsIntact() const {
        return std::all_of(bytes.begin(), bytes.begin() + Guard, [](auto b) { return b == GuardByte; }) &&
               std::all_of(bytes.end() - Guard, bytes.end(), [](auto b) { return b == GuardByte; });
    }
};

// Bytes expected at an offset of the frame; every byte not listed must still be Background.
struct Span {
    std::size_t offset;
    Bytes values;
};

void expectFrame(GuardedFrame& f, const std::vector<Span>& spans, const std::string& what) {
    Bytes expected(gfx::FrameBytes, Background);
    for (const auto& s : spans) std::copy(s.values.begin(), s.values.end(), expected.begin() + std::ptrdiff_t(s.offset));
    EXPECT_TRUE(f.guardsIntact()) << what;
    for (int i = 0; i < gfx::FrameBytes; ++i) {
        if (f.frame()[i] != expected[std::size_t(i)]) {
            ADD_FAILURE() << what << ": byte " << i << " (x " << i % 320 << ", y " << i / 320 << ") is "
                          << int(f.frame()[i]) << ", expected " << int(expected[std::size_t(i)]);
            return;
        }
    }
}

Bytes repeat(std::size_t n, std::initializer_list<std::uint8_t> unit) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), unit);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class PcxTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        gfx::setGraphicsMode();
        platform::writeDac(255, 1, 2, 3);
    }
    Bytes dac() const { return Bytes(platform::headless::dacTable(), platform::headless::dacTable() + 768); }
};

struct DecodeCase {
    const char* name;
    std::uint16_t x, y;
    Bytes picture;
    std::vector<Span> expected;
};

// A 1-wide picture of `rows` rows: a literal r % 192 at (0, r) for the rows above 199, transparent
// below; the last row starts with a count-0 run of value 0Ch, so a decode that stops one row short
// finds a false palette marker there.
Bytes columnOfRows(int rows) {
    Bytes codes;
    for (int r = 0; r < rows - 1; ++r) {
        if (r < 199) codes.push_back(std::uint8_t(r % 192));
        else codes.insert(codes.end(), {0xC1, 0xFF});
    }
    codes.insert(codes.end(), {0xC0, 0x0C, 0xC1, 0xFF});
    return codes;
}

std::vector<Span> columnSpans(int visibleRows) {
    std::vector<Span> spans;
    for (int r = 0; r < visibleRows; ++r) spans.push_back({std::size_t(r) * 320, {std::uint8_t(r % 192)}});
    return spans;
}

TEST_F(PcxTest, DecodesRunsLiteralsAndRowEnds) {
    // A 320-wide row at x = 73: literal 1, 245 transparent, literal 7 at column 246 (the frame's
    // column 319), a run of 4 over columns 247..296 (the next row's first 50 bytes), 23 transparent.
    const Bytes row320 = concat({{0x01}, repeat(3, {0xFF, 0xFF}), {0xC0 | 56, 0xFF}, // 1 + 245 skipped
                                 {0x07},                                            // column 246
                                 {0xC0 | 50, 0x04},                                 // columns 247..296
                                 {0xC0 | 23, 0xFF}});                               // to 319
    const std::vector<DecodeCase> cases = {
        {"runs and literals", 1, 1, picture(3, 0, {0xC2, 9, 0x05, 0x06}), {{321, {9, 9, 5, 6}}}},
        {"a run of 255 keeps what is under it", 0, 0, picture(4, 0, {0x01, 0xC3, 0xFF, 0x02}),
         {{0, {1}}, {4, {2}}}},
        {"a run of 0 overwrites", 10, 0, picture(3, 0, {0xC4, 0x00}), {{10, {0, 0, 0, 0}}}},
        {"a run of count 0 consumes its value", 0, 0, picture(1, 0, {0xC0, 0x07, 0x03, 0x04}),
         {{0, {3, 4}}}},
        {"a literal just under the run codes", 0, 0, picture(1, 0, {0xBF, 0xC1, 0xC0}), {{0, {0xBF, 0xC0}}}},
        {"a run past the row's end carries into the next row", 0, 0,
         picture(3, 1, {0x01, 0xC5, 0x02, 0x03, 0x04, 0x05, 0x06}),
         {{0, {1, 2, 2, 2, 2, 2}}, {322, {3, 4, 5, 6}}}},
        {"a transparent run past the row's end shifts the next row too", 0, 0,
         picture(3, 1, {0xC6, 0xFF, 0x03, 0x04, 0x05, 0x06}), {{322, {3, 4, 5, 6}}}},
        {"Ymax is read by its low byte: 01C7h gives 200 rows", 0, 0,
         picture(0, 0x01C7, columnOfRows(200), trailer()), columnSpans(199)},
        {"a 320-wide picture at x = 73", 73, 0, picture(319, 1, concat({row320, row320})),
         {{73, {1}}, {319, {7}}, {320, Bytes(50, 4)}, {393, {1}}, {639, {7}}, {640, Bytes(50, 4)}}},
        {"a wrong manufacturer byte draws nothing", 0, 0,
         [] { auto p = picture(0, 0, {0x01}); p[0] = 0x0B; return p; }(), {}},
        {"a wrong version byte draws nothing", 0, 0,
         [] { auto p = picture(0, 0, {0x01}); p[1] = 0x03; return p; }(), {}},
    };
    for (const auto& c : cases) {
        GuardedFrame f;
        gfx::blitPcx(c.x, c.y, c.picture, f.frame(), 0);
        expectFrame(f, c.expected, c.name);
    }
}

TEST_F(PcxTest, YmaxFFhDecodes256RowsAnd199Decodes200) {
    // The row count shows in where the palette search starts: one row short, it would find the
    // count-0 run's 0Ch and load entry 0 as (C1h, FFh, 0Ch) >> 2.
    for (const int rows : {200, 256}) {
        GuardedFrame f;
        gfx::blitPcx(0, 0, picture(0, std::uint16_t(rows - 1), columnOfRows(rows), trailer()), f.frame(), 1);
        expectFrame(f, columnSpans(199), std::to_string(rows) + " rows");
        std::uint8_t r, g, b;
        gfx::readDacEntry(0, r, g, b);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 63);
        EXPECT_EQ(b, 0);
        gfx::readDacEntry(1, r, g, b);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 63);
        EXPECT_EQ(b, 1);
    }
}

TEST_F(PcxTest, OpaquePictureAtOriginReplacesTheWholeFrame) {
    // 320 x 200, every row five runs of 63 and a run of 5, values from the row and the run.
    Bytes codes;
    for (int r = 0; r < 200; ++r) {
        for (int k = 0; k < 6; ++k) codes.insert(codes.end(), {std::uint8_t(k < 5 ? 0xFF : 0xC5), std::uint8_t((r + k * 40) % 255)});
    }
    GuardedFrame f;
    gfx::blitPcx(0, 0, picture(319, 199, codes), f.frame(), 0);
    EXPECT_TRUE(f.guardsIntact());
    for (int i = 0; i < gfx::FrameBytes; ++i) {
        const int r = i / 320, k = i % 320 / 63;
        ASSERT_EQ(f.frame()[i], (r + k * 40) % 255) << "byte " << i;
    }
}

TEST_F(PcxTest, PaletteTrailerLoadsEntries0To254Only) {
    const Bytes before = dac();
    const auto p = picture(0, 0, {0x01}, trailer());
    GuardedFrame f;
    for (const std::uint8_t flag : {0, 2, 255}) {
        gfx::blitPcx(0, 0, p, f.frame(), flag);
        EXPECT_EQ(dac(), before) << "flag " << int(flag);
    }
    gfx::blitPcx(0, 0, p, f.frame(), 1);
    expectFrame(f, {{0, {1}}}, "pixel of the palette picture");
    const Bytes after = dac();
    for (int i = 0; i < 255; ++i) {
        EXPECT_EQ(after[std::size_t(i) * 3 + 0], i >> 2) << i;
        EXPECT_EQ(after[std::size_t(i) * 3 + 1], (255 - i) >> 2) << i;
        EXPECT_EQ(after[std::size_t(i) * 3 + 2], std::uint8_t(i * 4 + 2) >> 2) << i;
    }
    // Components 0..3 give 0 and 252..255 give 63.
    EXPECT_EQ(after[0], 0);
    EXPECT_EQ(after[3 * 3], 0);
    EXPECT_EQ(after[1], 63);
    EXPECT_EQ(after[3 * 3 + 1], 63);
    EXPECT_EQ(after[254 * 3], 63);
    EXPECT_EQ(after[252 * 3], 63);
    EXPECT_EQ(Bytes(after.end() - 3, after.end()), (Bytes{1, 2, 3}));
}

TEST_F(PcxTest, PaletteSearchSkipsBytesBeforeTheMarker) {
    GuardedFrame f;
    gfx::blitPcx(0, 0, picture(0, 0, {0x01}, concat({{0x00, 0xC3}, trailer()})), f.frame(), 1);
    std::uint8_t r, g, b;
    gfx::readDacEntry(10, r, g, b);
    EXPECT_EQ(r, 10 >> 2);
    EXPECT_EQ(g, 245 >> 2);
    EXPECT_EQ(b, 42 >> 2);
}

TEST_F(PcxTest, WrongSignatureTouchesNoDacEntry) {
    const Bytes before = dac();
    for (const auto& sig : {Bytes{0x0A, 0x06}, Bytes{0x05, 0x0A}, Bytes{0x0A}, Bytes{}}) {
        auto p = picture(0, 0, {0x01}, trailer());
        if (sig.size() < 2) p.resize(sig.size());
        else std::copy(sig.begin(), sig.end(), p.begin());
        GuardedFrame f;
        gfx::blitPcx(0, 0, p, f.frame(), 1);
        expectFrame(f, {}, "wrong signature");
        EXPECT_EQ(dac(), before);
    }
}

// The guard: data that ends early is drawn up to its last whole code and loads no palette; pixels
// past the frame's end are dropped while decoding goes on; a trailer not wholly inside the
// picture is not loaded.
TEST_F(PcxTest, MalformedPicturesStayInsideThePictureAndTheFrame) {
    struct Malformed {
        const char* name;
        std::uint16_t x, y;
        Bytes picture;
        std::vector<Span> expected;
        bool paletteLoaded;
    };
    const Bytes full = trailer();
    const Bytes shortTrailer(full.begin(), full.begin() + 1 + 764);
    const Bytes justEnough(full.begin(), full.begin() + 1 + 765);
    const Bytes noMarker(800, 0x0D);
    const Bytes opaqueRow = repeat(5, {0xFF, 0x09}); // 315 pixels of 9
    auto truncated = [](Bytes p, std::size_t size) {
        p.resize(size);
        return p;
    };
    const std::vector<Malformed> cases = {
        {"data ends inside a row", 0, 0, picture(3, 2, {1, 2, 3, 4, 5, 6}, {}), {{0, {1, 2, 3, 4}}, {320, {5, 6}}},
         false},
        {"data ends between a run code and its value", 0, 0, picture(3, 1, {1, 2, 3, 4, 0xC4}),
         {{0, {1, 2, 3, 4}}}, false},
        {"a header only", 0, 0, picture(3, 1, {}), {}, false},
        {"a header cut short", 0, 0, truncated(picture(3, 1, {1, 2, 3, 4}), 11), {}, false},
        {"no marker after the pixel data", 0, 0, picture(0, 0, {1}, noMarker), {{0, {1}}}, false},
        {"a trailer one byte short", 0, 0, picture(0, 0, {1}, shortTrailer), {{0, {1}}}, false},
        {"a trailer of exactly 255 entries", 0, 0, picture(0, 0, {1}, justEnough), {{0, {1}}}, true},
        {"rows past the frame's last row", 0, 199,
         picture(314, 1, concat({opaqueRow, opaqueRow}), full), {{63680, Bytes(315, 9)}}, true},
        {"a run across the frame's last byte", 300, 199, picture(29, 0, {0xC0 | 30, 0x08}, full),
         {{63980, Bytes(20, 8)}}, true},
        {"a picture placed wholly outside the frame", 65535, 65535, picture(314, 0, opaqueRow, full), {}, true},
        {"Xmax FFFFh: width 0, one code a row", 0, 0, picture(0xFFFF, 1, {0xC3, 5, 6}, full),
         {{0, {5, 5, 5}}, {320 + 3, {6}}}, true},
        {"Xmax FFFFh: a width-0 row's one run crosses the frame's end", 258, 199,
         picture(0xFFFF, 0, {0xFF, 5}, full), {{63938, Bytes(62, 5)}}, true},
        // 1041 runs of 63 take the count past FFFFh to 47 and the row goes on; the count-0 run
        // of 0Ch would be a false marker for a decoder that stopped there. 1039 runs of 63 and one
        // of 31 then bring it to FFFFh.
        {"width FFFFh: a row's 16-bit count wraps", 0, 199,
         picture(0xFFFE, 0, concat({repeat(1041, {0xFF, 0x07}), {0xC0, 0x0C}, repeat(1039, {0xFF, 0x07}), {0xC0 | 31, 0x07}}), full),
         {{63680, Bytes(320, 7)}}, true},
    };
    for (const auto& c : cases) {
        SetUp();
        const Bytes before = dac();
        for (const bool decodedOnce : {false, true}) {
            SetUp();
            const std::string what = std::string(c.name) + (decodedOnce ? ", decoded once" : "");
            GuardedFrame f;
            if (decodedOnce) gfx::drawDecodedPcx(gfx::decodePcx(c.picture), c.x, c.y, c.picture, f.frame(), 1);
            else gfx::blitPcx(c.x, c.y, c.picture, f.frame(), 1);
            expectFrame(f, c.expected, what);
            std::uint8_t r, g, b;
            gfx::readDacEntry(7, r, g, b);
            if (c.paletteLoaded) {
                EXPECT_EQ(r, 7 >> 2) << what;
                EXPECT_EQ(g, 248 >> 2) << what;
            } else {
                EXPECT_EQ(dac(), before) << what;
            }
        }
    }
}

// Busy pictures of every kind of row (long literal spans, short and long runs, transparent runs,
// runs of count 0, runs past the row's end, data cut anywhere) at many places and widths, over a
// frame of noise: the blitter must leave every byte, inside and around the frame, as the plain
// reference decoder does.
TEST_F(PcxTest, BusyPicturesDecodeAsThePlainReferenceDoes) {
    std::mt19937 random(20261222);
    auto below = [&](unsigned n) { return unsigned(random() % n); };
    const std::uint16_t xmaxes[] = {0xFFFF, 0, 6, 7, 8, 62, 63, 173, 319, 1023, 1024};
    Bytes noise(GuardedFrame{}.bytes.size());
    for (auto& b : noise) b = std::uint8_t(random());
    for (int trial = 0; trial < 1500; ++trial) {
        const std::uint16_t xmax = xmaxes[below(std::size(xmaxes))];
        const auto ymax = std::uint16_t(below(4) == 0 ? below(256) : below(24));
        const int literalShare = int(below(100)); // from run-only rows to literal-only rows
        Bytes codes;
        const unsigned rows = ymax % 256 + 1u;
        for (unsigned r = 0; r < rows; ++r) {
            const unsigned width = std::uint16_t(xmax + 1);
            unsigned count = 0;
            do {
                if (int(below(100)) < literalShare) {
                    for (unsigned n = 1 + below(20); n > 0 && (count < width || count == 0); --n, ++count) {
                        codes.push_back(std::uint8_t(below(0xC0)));
                    }
                } else {
                    const unsigned n = below(8) == 0 ? below(64) : below(12);
                    const std::uint8_t value = below(3) == 0 ? 0xFF : std::uint8_t(below(256));
                    codes.insert(codes.end(), {std::uint8_t(0xC0 | n), value});
                    count += n;
                }
            } while (count < width);
        }
        if (below(8) == 0) codes.resize(below(unsigned(codes.size()) + 1));
        const Bytes p = picture(xmax, ymax, codes);
        const auto x = std::uint16_t(below(5) == 0 ? below(65536) : below(400));
        const auto y = std::uint16_t(below(5) == 0 ? below(65536) : below(220));

        GuardedFrame expected;
        expected.bytes = noise;
        pcxref::decode(x, y, p, expected.frame());
        // The picture decoded once draws as the blitter does, at this place and at another.
        const gfx::DecodedPcx decoded = gfx::decodePcx(p);
        for (const bool decodedOnce : {false, true}) {
            GuardedFrame actual;
            actual.bytes = noise;
            if (decodedOnce) gfx::drawDecodedPcx(decoded, x, y, p, actual.frame(), 0);
            else gfx::blitPcx(x, y, p, actual.frame(), 0);
            if (actual.bytes != expected.bytes) {
                const auto at = std::mismatch(actual.bytes.begin(), actual.bytes.end(), expected.bytes.begin()).first -
                                actual.bytes.begin();
                FAIL() << "trial " << trial << (decodedOnce ? ", decoded once" : "") << ": width "
                       << std::uint16_t(xmax + 1) << ", " << rows << " rows at (" << x << ", " << y
                       << "): frame byte " << at - std::ptrdiff_t(Guard) << " differs";
            }
        }
    }
}

} // namespace
