// The S3M writer, checked by what libxmp reads back from the bytes it produces: header values,
// orders, pattern cells, samples, and the flow commands as heard by stepping the player.
#include "tools/s3m/s3m_writer.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <cstring>
#include <vector>

namespace {

// A loaded libxmp context; freed when the test's scope ends.
struct Loaded {
    xmp_context ctx = xmp_create_context();
    // Stays -1 until the load runs. Only 0 means that a module is held, so tests check it before
    // they touch info.
    int result = -1;
    // Filled only after a successful load; until then info.mod is null. What it points to belongs
    // to ctx and is gone once this object is.
    xmp_module_info info{};

    explicit Loaded(const std::vector<std::uint8_t>& bytes) {
        result = xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size()));
        if (result == 0) xmp_get_module_info(ctx, &info);
    }
    // A module is released only if one was loaded, and before its context goes. The context itself
    // is freed after a failed load too.
    ~Loaded() {
        if (result == 0) xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
    // A copy would hold the same ctx, and the second destructor would free it again.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    // libxmp keeps a pattern as a list of track numbers, one for each channel, so the cell is
    // reached through the track and then the row. Nothing is range-checked, and the load must have
    // succeeded.
    const xmp_event& event(int pattern, int row, int channel) const {
        const xmp_module* m = info.mod;
        return m->xxt[m->xxp[pattern]->index[channel]]->event[row];
    }
};

// Little-endian, as S3M stores its numbers: the bytes 0x20 0x13 read as 0x1320. Both at and at + 1
// must lie inside the vector.
std::uint16_t read16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return read16(b, at) | (static_cast<std::uint32_t>(read16(b, at + 2)) << 16);
}

// A sample whose every byte follows from its index, so a test can recompute what it should read
// back. A looped one runs from 4 to its end, so length must be above 4.
s3m::Instrument sampled(std::size_t length, bool loop = false) {
    s3m::Instrument ins;
    ins.name = "ramp";
    // Byte 0 is -128, byte 255 is 127, and byte 256 starts again at -128.
    for (std::size_t i = 0; i < length; ++i) ins.data.push_back(static_cast<std::int8_t>(i % 256 - 128));
    ins.loop = loop;
    ins.loopStart = loop ? 4 : 0;
    ins.loopEnd = loop ? static_cast<std::uint32_t>(length) : 0;
    ins.volume = 40;
    return ins;
}

// The patterns hold no cells yet, and one 64-byte instrument is there for cells to name as number
// 1.
s3m::Module songOf(int patterns, std::vector<std::uint8_t> orders) {
    s3m::Module m;
    m.name = "fixture";
    m.orders = std::move(orders);
    m.patterns.resize(static_cast<std::size_t>(patterns));
    m.instruments.push_back(sampled(64));
    return m;
}

// Each row start until the song first wraps: position, row and the ticks the row lasted.
struct RowStart {
    int position, row, ticks;
    bool operator==(const RowStart&) const = default;
};

// Plays the module one tick at a time: tick 0 of a row opens an entry, and each tick, that one
// included, adds to the newest entry. The result is empty if the load fails.
std::vector<RowStart> rowStarts(const std::vector<std::uint8_t>& bytes, int maxRows) {
    Loaded l(bytes);
    std::vector<RowStart> rows;
    if (l.result != 0) return rows;
    xmp_start_player(l.ctx, 44100, XMP_FORMAT_MONO);
    xmp_frame_info fi{};
    // Bounds a song that never wraps. The test is made before a row is added, so up to maxRows + 1
    // rows can come back.
    while (static_cast<int>(rows.size()) <= maxRows) {
        if (xmp_play_frame(l.ctx) != 0) break;
        xmp_get_frame_info(l.ctx, &fi);
        if (fi.loop_count > 0) break;
        if (fi.frame == 0) rows.push_back({fi.pos, fi.row, 0});
        if (!rows.empty()) ++rows.back().ticks;
    }
    xmp_end_player(l.ctx);
    return rows;
}

TEST(S3mWriter, HeaderFieldsAndLayout) {
    auto m = songOf(2, {0, 1, 255, 255});
    m.name = "Header check";
    m.initialSpeed = 5;
    m.initialTempo = 140;
    m.globalVolume = 48;
    m.channels = 6;
    const auto bytes = s3m::write(m);

    EXPECT_EQ(0, std::memcmp(bytes.data() + 44, "SCRM", 4));
    EXPECT_EQ(0x1320, read16(bytes, 40));
    EXPECT_EQ(2, read16(bytes, 42));  // unsigned samples
    EXPECT_EQ(252, bytes[53]);
    EXPECT_EQ(0u, bytes.size() % 16);
    for (int ch = 0; ch < 32; ++ch) {
        // Even channels go to the left slots 0 to 7 and odd ones to the right slots 8 to 15:
        // channel 4 gives 2 and channel 5 gives 10. Channels past the six in use are marked 255.
        const std::uint8_t expected = ch >= 6 ? 255 : (ch % 2 == 0 ? ch / 2 : 8 + ch / 2);
        EXPECT_EQ(expected, bytes[64 + static_cast<std::size_t>(ch)]) << "channel " << ch;
    }
    // Parapointers name 16-byte paragraphs inside the file.
    const std::size_t insPointers = 96 + 4;
    // The one instrument's pointer comes first, then those of the two patterns, straight after the
    // four order bytes.
    for (std::size_t i = 0; i < 1 + 2; ++i) {
        const std::size_t at = read16(bytes, insPointers + 2 * i) * 16u;
        EXPECT_GT(at, 96u);
        EXPECT_LT(at, bytes.size());
    }

    Loaded l(bytes);
    ASSERT_EQ(0, l.result);
    const xmp_module* mod = l.info.mod;
    EXPECT_STREQ("Header check", mod->name);
    EXPECT_EQ(5, mod->spd);
    EXPECT_EQ(140, mod->bpm);
    EXPECT_EQ(6, mod->chn);
    EXPECT_EQ(2, mod->pat);
    // Both 255 entries count towards the length. This is an ASSERT because the lines below index
    // the list up to 3.
    ASSERT_EQ(4, mod->len);
    EXPECT_EQ(0, mod->xxo[0]);
    EXPECT_EQ(1, mod->xxo[1]);
    EXPECT_EQ(255, mod->xxo[2]);
    EXPECT_EQ(255, mod->xxo[3]);
}

TEST(S3mWriter, HeaderTempoIsWrittenAsGiven) {
    for (const std::uint8_t t : {std::uint8_t{0}, std::uint8_t{32}, std::uint8_t{33}, std::uint8_t{255}}) {
        auto m = songOf(1, {0});
        m.initialTempo = t;
        EXPECT_EQ(t, s3m::write(m)[50]);
    }
}

TEST(S3mWriter, OrderBytesAreKeptVerbatim) {
    // Markers sit in the middle as well as at the end, and the count is odd, so dropping, cutting
    // or padding entries would show.
    const std::vector<std::uint8_t> orders = {0, 254, 1, 255, 0, 255, 255};
    const auto bytes = s3m::write(songOf(2, orders));
    EXPECT_EQ(orders.size(), read16(bytes, 32));
    for (std::size_t i = 0; i < orders.size(); ++i) EXPECT_EQ(orders[i], bytes[96 + i]);
}

TEST(S3mWriter, CellsReadBack) {
    auto m = songOf(1, {0});
    m.channels = 4;
    m.instruments.push_back(sampled(32));
    auto& p = m.patterns[0];
    p.at(0, 0) = {s3m::note(4, 0), 1, 50, s3m::NoCommand, 0};
    p.at(5, 3) = {s3m::note(5, 7), 2, s3m::NoVolume, s3m::NoCommand, 0};
    p.at(9, 1) = {s3m::NoteOff, 0, s3m::NoVolume, s3m::NoCommand, 0};
    p.at(12, 2) = {s3m::NoNote, 0, 0, s3m::NoCommand, 0};         // volume 0 alone
    p.at(20, 2) = {s3m::NoNote, 0, s3m::NoVolume, s3m::command('O'), 0x12};  // sample offset
    p.at(33, 9) = {s3m::note(4, 0), 1, 64, s3m::NoCommand, 0};    // beyond the used channels
    const auto bytes = s3m::write(m);

    Loaded l(bytes);
    ASSERT_EQ(0, l.result);
    // The note put on channel 9 must not widen the module beyond its four channels.
    ASSERT_EQ(4, l.info.mod->chn);
    // libxmp numbers notes from C-0 = 13 and stores volumes plus one (0 = no volume).
    EXPECT_EQ(13 + 48, l.event(0, 0, 0).note);
    EXPECT_EQ(1, l.event(0, 0, 0).ins);
    EXPECT_EQ(51, l.event(0, 0, 0).vol);
    // Octave 5 is 5 * 12 = 60, plus 7 semitones, plus libxmp's 13: 80.
    EXPECT_EQ(13 + 60 + 7, l.event(0, 5, 3).note);
    EXPECT_EQ(2, l.event(0, 5, 3).ins);
    EXPECT_EQ(0, l.event(0, 5, 3).vol);
    EXPECT_EQ(XMP_KEY_OFF, l.event(0, 9, 1).note);
    // Volume 0 comes back as 1, which keeps a silent cell apart from one with no volume, read as 0
    // above.
    EXPECT_EQ(1, l.event(0, 12, 2).vol);
    EXPECT_EQ(0, l.event(0, 12, 2).note);
    // libxmp turns the effect letter into a number of its own, so only its presence is checked;
    // the parameter comes back as written.
    EXPECT_NE(0, l.event(0, 20, 2).fxt);
    EXPECT_EQ(0x12, l.event(0, 20, 2).fxp);
    EXPECT_EQ(0, l.event(0, 1, 0).note);  // empty cells stay empty
}

TEST(S3mWriter, SamplesReadBack) {
    auto m = songOf(1, {0});
    m.instruments = {sampled(300, true), sampled(17), s3m::Instrument{}};
    m.instruments[1].c2spd = 16726;
    m.instruments[2].type = s3m::InstrumentEmpty;
    const auto bytes = s3m::write(m);

    Loaded l(bytes);
    ASSERT_EQ(0, l.result);
    const xmp_module* mod = l.info.mod;
    ASSERT_EQ(3, mod->ins);
    EXPECT_EQ(300, mod->xxs[0].len);
    EXPECT_EQ(4, mod->xxs[0].lps);
    // The loop end is exclusive: 300 is one past the last byte.
    EXPECT_EQ(300, mod->xxs[0].lpe);
    EXPECT_TRUE(mod->xxs[0].flg & XMP_SAMPLE_LOOP);
    EXPECT_FALSE(mod->xxs[1].flg & XMP_SAMPLE_LOOP);
    EXPECT_EQ(17, mod->xxs[1].len);
    EXPECT_EQ(40, mod->xxi[0].sub[0].vol);
    // Signed data in, signed data out (the file holds it unsigned).
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(static_cast<std::int8_t>(i % 256 - 128), static_cast<std::int8_t>(mod->xxs[0].data[i])) << i;
    }
    // Double C2spd is one octave up.
    EXPECT_EQ(mod->xxi[0].sub[0].xpo + 12, mod->xxi[1].sub[0].xpo);
    EXPECT_EQ(0, mod->xxi[2].nsm);
}

TEST(S3mWriter, DeliberatelyBadInstrumentsAreWrittenAsAsked) {
    auto m = songOf(1, {0});
    s3m::Instrument adlib;
    adlib.type = 3;  // AdLib bass drum
    adlib.adlibRegisters[0] = 0x21;
    s3m::Instrument stereo = sampled(64);
    stereo.stereo = true;
    s3m::Instrument wide = sampled(64);
    wide.sixteenBit = true;
    s3m::Instrument packed = sampled(64);
    packed.packing = 1;
    s3m::Instrument huge = sampled(16);
    huge.declaredLength = 65520;
    m.instruments = {adlib, stereo, wide, packed, huge};
    const auto bytes = s3m::write(m);

    const std::size_t pointers = 96 + m.orders.size();
    // Byte offset of instrument i's header, counted from 0. The checks read the raw bytes and
    // never load the module into libxmp.
    auto header = [&](std::size_t i) { return read16(bytes, pointers + 2 * i) * 16u; };
    EXPECT_EQ(3, bytes[header(0)]);
    EXPECT_EQ(0x21, bytes[header(0) + 16]);
    EXPECT_EQ(0, std::memcmp(bytes.data() + header(0) + 76, "SCRI", 4));
    EXPECT_EQ(2, bytes[header(1) + 31]);
    EXPECT_EQ(4, bytes[header(2) + 31]);
    EXPECT_EQ(1, bytes[header(3) + 30]);
    // Only 16 bytes of data were given, so this shows that declaredLength overrides the real size
    // in the header.
    EXPECT_EQ(65520u, read32(bytes, header(4) + 16));
    EXPECT_EQ(0, std::memcmp(bytes.data() + header(4) + 76, "SCRS", 4));
}

TEST(S3mWriter, LargeSampleKeepsItsBytes) {
    auto m = songOf(1, {0});
    m.instruments = {sampled(65519)};
    Loaded l(s3m::write(m));
    ASSERT_EQ(0, l.result);
    EXPECT_EQ(65519, l.info.mod->xxs[0].len);
    // 65518 % 256 is 238, so the last byte is 110.
    EXPECT_EQ(static_cast<std::int8_t>(65518 % 256 - 128), static_cast<std::int8_t>(l.info.mod->xxs[0].data[65518]));
}

TEST(S3mWriter, SpeedAndTempoCommandsPlay) {
    auto m = songOf(1, {0});
    m.patterns[0].at(2, 1) = s3m::speed(3);
    m.patterns[0].at(4, 0) = s3m::tempo(150);
    Loaded l(s3m::write(m));
    ASSERT_EQ(0, l.result);
    xmp_start_player(l.ctx, 44100, XMP_FORMAT_MONO);
    xmp_frame_info fi{};
    int speedAtRow3 = 0, tempoAtRow5 = 0;
    // Two rows of 6 ticks and 62 of 3 make 198, so 200 ticks cover the whole pattern. Each command
    // is looked for one row after its own, when it has taken effect.
    for (int i = 0; i < 200; ++i) {
        xmp_play_frame(l.ctx);
        xmp_get_frame_info(l.ctx, &fi);
        if (fi.row == 3) speedAtRow3 = fi.speed;
        if (fi.row == 5) tempoAtRow5 = fi.bpm;
    }
    xmp_end_player(l.ctx);
    EXPECT_EQ(3, speedAtRow3);
    EXPECT_EQ(150, tempoAtRow5);
}

TEST(S3mWriter, FlowCommandsPlay) {
    // Position 0 breaks at row 1 to row 32 of position 1; that one jumps at row 33 to
    // position 3; position 3 delays row 0 and loops rows 1..2 once, then breaks at row 3.
    auto m = songOf(4, {0, 1, 2, 3});
    // The parameter holds the row as two decimal digits: 0x32 means row 32, not 50.
    m.patterns[0].at(1, 0) = s3m::breakTo(0x32);
    m.patterns[1].at(33, 2) = s3m::jump(3);
    // The row lasts its own 6 ticks and two more times 6, 18 in all, and counts as a single row
    // start.
    m.patterns[3].at(0, 0) = s3m::patternDelay(2);
    // Parameter 0 marks where the loop begins; the 1 on the next row sends play back once, so rows
    // 1 and 2 are each heard twice.
    m.patterns[3].at(1, 0) = s3m::patternLoop(0);
    m.patterns[3].at(2, 0) = s3m::patternLoop(1);
    m.patterns[3].at(3, 0) = s3m::breakTo(0);
    auto rows = rowStarts(s3m::write(m), 64);
    ASSERT_FALSE(rows.empty());
    rows.pop_back();  // the last row is cut short by the wrap
    const std::vector<RowStart> expected = {{0, 0, 6}, {0, 1, 6}, {1, 32, 6}, {1, 33, 6}, {3, 0, 18},
                                            {3, 1, 6},  {3, 2, 6}, {3, 1, 6},  {3, 2, 6}};
    EXPECT_EQ(expected, rows);
}

}  // namespace
