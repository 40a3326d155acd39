// The committed soundtrack, vartelio.s3m: the generator remakes it byte for byte; its header and
// instruments are what the kit accepts; it plays every row of positions 0..26 once, in order, at
// the stated pace, then wraps; the score's flash rows are the rows the show flashes on, and every
// one of them has a hit that rises above 2 kHz, brighter than the rows around it; the mix never
// clips.
#include "tools/soundtrack/instruments.h"
#include "tools/soundtrack/render.h"
#include "tools/soundtrack/score.h"
#include "tools/soundtrack/show_flashes.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> committedModule() {
    std::ifstream in(std::string(VARTELIO_SOURCE_DIR) + "/vartelio.s3m", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint16_t read16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return read16(b, at) | (static_cast<std::uint32_t>(read16(b, at + 2)) << 16);
}

// The rows the show flashes on with the committed module, found by running the show itself.
const std::vector<soundtrack::SongRow>& flashRowsOfTheShow() {
    static const std::vector<soundtrack::SongRow> rows = [] {
        std::string error;
        auto found = soundtrack::showFlashRows(std::string(VARTELIO_SOURCE_DIR) + "/vartelio.s3m", error);
        EXPECT_EQ("", error);
        return found;
    }();
    return rows;
}

TEST(Soundtrack, GeneratorRemakesTheCommittedModuleByteForByte) {
    std::string error;
    const auto made = soundtrack::composeSoundtrack(error);
    ASSERT_EQ("", error);
    const auto committed = committedModule();
    ASSERT_FALSE(committed.empty()) << "vartelio.s3m is missing at the project root";
    ASSERT_EQ(committed.size(), made.size());
    for (std::size_t i = 0; i < made.size(); ++i) ASSERT_EQ(committed[i], made[i]) << "first difference at byte " << i;
}

TEST(Soundtrack, HeaderAndInstrumentsAreWhatTheKitAccepts) {
    const auto m = committedModule();
    ASSERT_GT(m.size(), 96u);
    EXPECT_EQ(0, std::memcmp(m.data() + 44, "SCRM", 4));
    EXPECT_EQ(16, m[29]);
    EXPECT_EQ(0x1320, read16(m, 40));  // Scream Tracker 3.20
    int usedChannels = 0;
    for (std::size_t ch = 0; ch < 32; ++ch) usedChannels += m[64 + ch] < 16 ? 1 : 0;
    EXPECT_GE(usedChannels, 4);
    EXPECT_LE(usedChannels, 8);

    const std::size_t orders = read16(m, 32), instruments = read16(m, 34), patterns = read16(m, 36);
    ASSERT_EQ(27u, orders);
    EXPECT_EQ(27u, patterns);
    for (std::size_t i = 0; i < orders; ++i) EXPECT_EQ(i, m[96 + i]) << "order " << i;

    ASSERT_EQ(static_cast<std::size_t>(soundtrack::InstrumentCount), instruments);
    for (std::size_t i = 0; i < instruments; ++i) {
        const std::size_t at = read16(m, 96 + orders + 2 * i) * 16u;
        ASSERT_LT(at + 80, m.size());
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        EXPECT_EQ(1, m[at]);  // sampled, not AdLib
        EXPECT_EQ(0, std::memcmp(m.data() + at + 76, "SCRS", 4));
        const std::uint32_t length = read32(m, at + 16);
        EXPECT_GT(length, 0u);
        EXPECT_LE(length, 65519u);
        EXPECT_EQ(0, m[at + 30]);      // not packed
        EXPECT_EQ(0, m[at + 31] & 6);  // neither stereo nor 16-bit
        if (m[at + 31] & 1) {
            EXPECT_LT(read32(m, at + 20), read32(m, at + 24));
            EXPECT_LE(read32(m, at + 24), length);
        }
        const std::size_t data = ((static_cast<std::size_t>(m[at + 13]) << 16) | read16(m, at + 14)) * 16u;
        EXPECT_LE(data + length, m.size());
    }
}

// Loads the committed module into libxmp for a test; released with the test's scope.
struct Player {
    xmp_context ctx = xmp_create_context();
    std::vector<std::uint8_t> bytes = committedModule();
    int loaded = xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size()));
    ~Player() {
        if (loaded == 0) xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
};

TEST(Soundtrack, PlaysEveryRowOfEveryPositionOnceInOrderThenWrapsToTheStart) {
    Player p;
    ASSERT_EQ(0, p.loaded);
    ASSERT_EQ(0, xmp_start_player(p.ctx, 44100, 0));
    std::vector<soundtrack::SongRow> starts;
    xmp_frame_info fi{};
    while (xmp_play_frame(p.ctx) == 0) {
        xmp_get_frame_info(p.ctx, &fi);
        if (fi.frame != 0) continue;
        starts.push_back({fi.pos, fi.row});
        if (fi.loop_count > 0 || starts.size() > 27 * 64 + 1) break;
    }
    xmp_end_player(p.ctx);

    std::vector<soundtrack::SongRow> expected;
    for (int pos = 0; pos < 27; ++pos) {
        for (int row = 0; row < 64; ++row) expected.push_back({pos, row});
    }
    expected.push_back({0, 0});
    EXPECT_EQ(expected, starts);
}

TEST(Soundtrack, TheScoreWritesItsAccentsOnTheRowsTheShowFlashesOn) {
    EXPECT_EQ(flashRowsOfTheShow(), soundtrack::flashRows());
}

TEST(Soundtrack, EveryFlashRowHasAHit) {
    Player p;
    ASSERT_EQ(0, p.loaded);
    xmp_module_info info{};
    xmp_get_module_info(p.ctx, &info);
    const xmp_module* mod = info.mod;
    const int hits[] = {soundtrack::Kick, soundtrack::Snare, soundtrack::Crash, soundtrack::StabMinor,
                        soundtrack::StabMajor};
    const auto& flashes = flashRowsOfTheShow();
    EXPECT_EQ(122u, flashes.size());
    for (const auto& f : flashes) {
        const xmp_pattern* pattern = mod->xxp[mod->xxo[f.position]];
        bool hit = false;
        for (int ch = 0; ch < mod->chn; ++ch) {
            const xmp_event& e = mod->xxt[pattern->index[ch]]->event[f.row];
            const bool struck = e.note > 0 && e.note <= XMP_MAX_KEYS;
            hit = hit || (struck && std::find(std::begin(hits), std::end(hits), e.ins) != std::end(hits));
        }
        EXPECT_TRUE(hit) << "no drum, stab or crash at position " << f.position << ", row " << f.row;
    }
}

// One rendering for the tests that listen to the mix.
const soundtrack::Rendering& stereoMix() {
    static const soundtrack::Rendering mix = soundtrack::render(committedModule(), 44100, true);
    return mix;
}

TEST(Soundtrack, IntroAt150msARowThenTheMainPartAt120ms) {
    // Song time counted the way the player's clock runs: a tick lasts 2.5 / tempo seconds.
    Player p;
    ASSERT_EQ(0, p.loaded);
    ASSERT_EQ(0, xmp_start_player(p.ctx, 44100, 0));
    std::vector<std::pair<soundtrack::SongRow, double>> starts;
    double seconds = 0;
    xmp_frame_info fi{};
    while (xmp_play_frame(p.ctx) == 0) {
        xmp_get_frame_info(p.ctx, &fi);
        if (fi.loop_count > 0) break;
        if (fi.frame == 0) starts.push_back({{fi.pos, fi.row}, seconds});
        seconds += 2.5 / fi.bpm;
    }
    xmp_end_player(p.ctx);
    auto at = [&](soundtrack::SongRow row) {
        for (const auto& s : starts) {
            if (s.first == row) return s.second;
        }
        return -1.0;
    };
    EXPECT_NEAR(0.15, at({0, 1}), 1e-9);
    EXPECT_NEAR(9.6, at({1, 0}), 1e-9);
    EXPECT_NEAR(38.4, at({4, 0}), 1e-9);
    EXPECT_NEAR(38.52, at({4, 1}), 1e-9);
    EXPECT_NEAR(38.4 + 22 * 7.68, at({26, 0}), 1e-9);
    EXPECT_GT(seconds, 3.5 * 60);  // the outro slows down; the whole song is about 3.6 minutes
    EXPECT_LT(seconds, 3.7 * 60);
}

TEST(Soundtrack, MixPeaksBelowFullScaleInStereoAndMono) {
    const auto mono = soundtrack::render(committedModule(), 44100, false);
    for (const auto* r : {&stereoMix(), &mono}) {
        ASSERT_EQ("", r->error);
        ASSERT_FALSE(r->samples.empty());
        const auto levels = soundtrack::measureLevels(*r);
        EXPECT_EQ(0u, levels.fullScaleSamples) << r->channels << " channel(s)";
        EXPECT_LT(levels.peakDbfs, -1.0) << r->channels << " channel(s)";
        EXPECT_GT(levels.rmsDbfs, -24.0) << "too quiet, " << r->channels << " channel(s)";
    }
}

TEST(Soundtrack, EveryFlashIsHeardAsAnOnset) {
    const auto& r = stereoMix();
    ASSERT_EQ("", r.error);
    for (const auto& f : flashRowsOfTheShow()) {
        EXPECT_GT(soundtrack::onsetRiseDb(r, f), 3.0) << "position " << f.position << ", row " << f.row;
    }
}

// The hit under each flash, as a listener hears it: the sound above 2 kHz rises over what rings on
// into the row, and to the level of a stab or louder. A kick or a bass note hardly reaches 2 kHz,
// and a closed hat alone stays quieter there: a flash row whose crash, snare or stab is gone, or
// drowned by what rings on into it, falls under one floor or the other.
TEST(Soundtrack, EveryFlashRowRisesAbove2kHz) {
    const auto& r = stereoMix();
    ASSERT_EQ("", r.error);
    const auto& flashes = flashRowsOfTheShow();
    ASSERT_FALSE(flashes.empty());
    std::size_t checked = 0;
    for (const auto& a : soundtrack::measureAccents(r)) {
        if (std::find(flashes.begin(), flashes.end(), a.at) == flashes.end()) continue;
        ++checked;
        EXPECT_GT(a.highDb, 4.0) << "position " << a.at.position << ", row " << a.at.row;
        EXPECT_GT(a.highDbfs, -33.0) << "position " << a.at.position << ", row " << a.at.row;
    }
    EXPECT_EQ(flashes.size(), checked);
}

TEST(Soundtrack, NoRowBetweenTheFlashesIsABrighterHitThanTheFlashRowsAroundIt) {
    const auto& r = stereoMix();
    ASSERT_EQ("", r.error);
    for (const auto& o : soundtrack::outshiningRows(soundtrack::measureAccents(r), flashRowsOfTheShow())) {
        EXPECT_FALSE(o.brighter) << "(" << o.row.at.position << ", " << o.row.at.row << ") outshines the flash at ("
                                 << o.flash.at.position << ", " << o.flash.at.row << ")";
    }
}

}  // namespace
