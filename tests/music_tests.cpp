// The song clock: the row starts the S3M player notes (position, row, loop count and the index of
// each row's first frame) for small modules built by the S3M writer, played on No Sound at
// 8000 Hz in virtual time; and MusicClock following what the virtual speaker has played.
#include "sound_fixture.h"

#include "platform/monotonic_clock.h"
#include "platform/display.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

using s3m::breakTo;
using s3m::jump;
using s3m::patternDelay;
using s3m::patternLoop;

// Every row start, as the player noted it.
struct Noted {
    std::uint64_t firstFrame;
    std::uint16_t position, row, loopCount;
};
std::vector<Noted> noted;
void noteRow(void*, const sound::RowNote& note) {
    noted.push_back({note.firstFrame, note.place.position, note.place.row, note.place.loopCount});
}

struct Row {
    int position, row, loops;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << "(" << r.position << "," << r.row << ",L" << r.loops << ")";
}

// No Sound mixes at 8000 Hz; a tick at tempo t lasts 8000 * 2.5 / t frames, cut to whole frames.
constexpr std::uint64_t NoSoundRate = 8000;
constexpr std::uint64_t tickFrames(std::uint64_t tempo) { return NoSoundRate * 5 / (2 * tempo); }

s3m::Module fastSong(int patterns, std::vector<std::uint8_t> orders) {
    s3m::Module m = testfiles::songOf(patterns, std::move(orders));
    m.initialSpeed = 1;
    return m;
}

class MusicClockTest : public SoundTest {
protected:
    // Plays the module through startMusic on the device of `config` until `count` rows have
    // started, then stops the music.
    std::vector<Noted> play(const s3m::Module& m, std::size_t count,
                                          std::vector<std::uint8_t> config = testfiles::configBytes(4, 1, 0, 0, 0, 0, 0)) {
        testfiles::writeBytes("vartelio.s3m", s3m::write(m));
        testfiles::writeBytes("MIDAS.CFG", config);
        noted.clear();
        sound::setRowStartObserver(noteRow);
        sound::startMusic();
        for (int frame = 0; noted.size() < count && frame < 1'000'000; ++frame) gfx::waitRetrace();
        sound::stopMusic();
        gfx::freeBackBuffer();
        if (noted.size() > count) noted.erase(noted.begin() + std::ptrdiff_t(count), noted.end());
        // The device ran silent from the kit's start until the module began, and the song's first
        // ticks are silent: count from its first row.
        firstRowFrame = noted.empty() ? 0 : noted.front().firstFrame;
        for (auto& n : noted) n.firstFrame -= firstRowFrame;
        return noted;
    }

    // The frame the last play's first row started at, counted from the device's start.
    std::uint64_t firstRowFrame = 0;

    static std::vector<Row> rowsOf(const std::vector<Noted>& notes) {
        std::vector<Row> rows;
        for (const auto& n : notes) rows.push_back({n.position, n.row, n.loopCount});
        return rows;
    }
};

struct FlowCase {
    const char* name;
    s3m::Module (*module)();
    std::vector<Row> expected;
};

const FlowCase FlowCases[] = {
    {"markers are passed over",
     [] {
         auto m = fastSong(2, {0, 254, 1, 254, 254});
         m.patterns[0].at(1, 0) = breakTo(0);
         m.patterns[1].at(1, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 1}, {0, 1, 1}, {2, 0, 1}}},
    {"255 in the middle ends the song",
     [] {
         auto m = fastSong(2, {0, 255, 1});
         m.patterns[0].at(1, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 2}}},
    {"trailing 255s are cut",
     [] {
         auto m = fastSong(2, {0, 1, 255, 255});
         m.patterns[0].at(1, 0) = breakTo(0);
         m.patterns[1].at(1, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}}},
    {"B forward, back and to itself; back and itself count as loops",
     [] {
         auto m = fastSong(3, {0, 1, 2});
         m.patterns[0].at(1, 0) = jump(2);
         m.patterns[2].at(1, 0) = jump(1);
         m.patterns[1].at(1, 0) = jump(1);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {1, 0, 1}, {1, 1, 1}, {1, 0, 2}, {1, 1, 2}, {1, 0, 3}}},
    {"a jump past a 255 plays on to the end of the list, then at 0",
     [] {
         auto m = fastSong(3, {0, 255, 1, 2});
         m.patterns[0].at(1, 0) = jump(2);
         m.patterns[1].at(1, 0) = breakTo(0);
         m.patterns[2].at(1, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}, {3, 1, 0}, {0, 0, 1}}},
    {"B past the end of the list starts the song over, and counts",
     [] {
         auto m = fastSong(2, {0, 1});
         m.patterns[0].at(1, 0) = jump(9);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 2}}},
    {"B onto a 254 goes on at the next entry that names a pattern",
     [] {
         auto m = fastSong(2, {0, 254, 1});
         m.patterns[0].at(1, 0) = jump(1);
         m.patterns[1].at(1, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 1}}},
    {"a break on the last position wraps with one more loop",
     [] {
         auto m = fastSong(2, {0, 1});
         m.patterns[0].at(0, 0) = breakTo(0x62);
         m.patterns[1].at(63, 0) = breakTo(0x01);
         return m;
     },
     {{0, 0, 0}, {1, 62, 0}, {1, 63, 0}, {0, 1, 1}, {0, 2, 1}}},
    {"a one-position song wraps onto itself",
     [] {
         auto m = fastSong(1, {0});
         m.patterns[0].at(2, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 0, 2}}},
    {"SBx plays rows again within the position, no loop counted",
     [] {
         auto m = fastSong(1, {0});
         m.patterns[0].at(1, 0) = patternLoop(0);
         m.patterns[0].at(2, 0) = patternLoop(2);
         m.patterns[0].at(3, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 1}}},
    // The pattern loop: one start row and one counter for the whole song, whatever the channel.
    {"SBx loops to the SB0 of another channel",
     [] {
         auto m = fastSong(2, {0, 1});
         m.patterns[0].at(1, 0) = patternLoop(0);
         m.patterns[0].at(2, 1) = patternLoop(1);
         m.patterns[0].at(3, 0) = breakTo(0);
         m.patterns[1].at(1, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0, 1, 1}}},
    {"a new pattern starts its loop at row 0, whatever SB0 an earlier one had",
     [] {
         auto m = fastSong(2, {0, 1});
         m.patterns[0].at(2, 0) = patternLoop(0);
         m.patterns[0].at(3, 0) = breakTo(0);
         m.patterns[1].at(1, 0) = patternLoop(1);
         m.patterns[1].at(2, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {0, 0, 1}}},
    {"a position re-entered by its own break starts its loop at row 0 again",
     [] {
         auto m = fastSong(1, {0});
         m.patterns[0].at(1, 0) = patternLoop(1);
         m.patterns[0].at(1, 1) = patternLoop(0);
         m.patterns[0].at(2, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}}},
    {"after a loop, the next SBx with no SB0 of its own loops from the row after it",
     [] {
         auto m = fastSong(1, {0});
         m.patterns[0].at(1, 0) = patternLoop(0);
         m.patterns[0].at(2, 0) = patternLoop(1);
         m.patterns[0].at(4, 1) = patternLoop(1);
         m.patterns[0].at(5, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0},
      {0, 0, 1}}},
    {"two SBx on a row share the counter: SB2 sets it and SB1 counts it down",
     [] {
         auto m = fastSong(1, {0});
         m.patterns[0].at(1, 0) = patternLoop(0);
         m.patterns[0].at(2, 0) = patternLoop(2);
         m.patterns[0].at(2, 1) = patternLoop(1);
         m.patterns[0].at(3, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 1}}},
    {"two SBx on a row share the counter: SB1 sets it, SB2 runs it out, again on every pass",
     [] {
         auto m = fastSong(1, {0});
         m.patterns[0].at(1, 0) = patternLoop(0);
         m.patterns[0].at(2, 0) = patternLoop(1);
         m.patterns[0].at(2, 1) = patternLoop(2);
         m.patterns[0].at(3, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}}},
    // A loop on the row of a jump or break plays first; the jump or break comes once it is done.
    {"SBx and C on one row: the loop, then the break",
     [] {
         auto m = fastSong(2, {0, 1});
         m.patterns[0].at(1, 0) = patternLoop(0);
         m.patterns[0].at(2, 0) = breakTo(0x05);
         m.patterns[0].at(2, 1) = patternLoop(1);
         m.patterns[1].at(6, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {1, 5, 0}, {1, 6, 0}, {0, 0, 1}}},
    {"SBx and B forward on one row: the loop, then the jump",
     [] {
         auto m = fastSong(3, {0, 1, 2});
         m.patterns[0].at(1, 0) = patternLoop(0);
         m.patterns[0].at(2, 0) = jump(2);
         m.patterns[0].at(2, 1) = patternLoop(1);
         m.patterns[2].at(1, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 1}}},
    {"SBx and B to its own position on one row: the loop, then the jump, which counts",
     [] {
         auto m = fastSong(1, {0});
         m.patterns[0].at(1, 0) = patternLoop(0);
         m.patterns[0].at(2, 0) = patternLoop(1);
         m.patterns[0].at(2, 1) = jump(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 1, 1}, {0, 2, 1},
      {0, 0, 2}}},
    // B and C on one row: the position from B, the row from C, whichever channel comes first.
    {"C left of B",
     [] {
         auto m = fastSong(3, {0, 1, 2});
         m.patterns[0].at(1, 0) = breakTo(0x05);
         m.patterns[0].at(1, 1) = jump(2);
         m.patterns[2].at(6, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {2, 5, 0}, {2, 6, 0}, {0, 0, 1}, {0, 1, 1}, {2, 5, 1}}},
    {"B left of C",
     [] {
         auto m = fastSong(3, {0, 1, 2});
         m.patterns[0].at(1, 0) = jump(2);
         m.patterns[0].at(1, 1) = breakTo(0x05);
         m.patterns[2].at(6, 0) = breakTo(0);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {2, 5, 0}, {2, 6, 0}, {0, 0, 1}, {0, 1, 1}, {2, 5, 1}}},
    // libxmp reads an S00 with the parameter its effect memory holds, so after D61 it loops as if
    // SB1 stood there; the clock follows the rows played, and the course goes on from them.
    {"an S00 that libxmp plays as a loop",
     [] {
         auto m = fastSong(1, {0});
         m.patterns[0].at(1, 0) = {s3m::NoNote, 0, s3m::NoVolume, s3m::command('D'), 0x61};
         m.patterns[0].at(3, 0) = {s3m::NoNote, 0, s3m::NoVolume, s3m::command('S'), 0x00};
         m.patterns[0].at(5, 1) = breakTo(0x02);
         return m;
     },
     {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0},
      {0, 2, 1}}},
    // The loop count goes up once a pass, where the song goes back, however the rows repeat.
    {"a last position that breaks back into an earlier one, played three times round",
     [] {
         auto m = fastSong(2, {0, 1});
         m.patterns[0].at(0, 0) = breakTo(0x62);
         m.patterns[1].at(63, 0) = breakTo(0x01);
         return m;
     },
     [] {
         std::vector<Row> rows = {{0, 0, 0}, {1, 62, 0}, {1, 63, 0}};
         for (int pass = 1; pass <= 3; ++pass) {
             for (int row = 1; row < 64; ++row) rows.push_back({0, row, pass});
             for (int row = 0; row < 64; ++row) rows.push_back({1, row, pass});
         }
         rows.push_back({0, 1, 4});
         return rows;
     }()},
};

TEST_F(MusicClockTest, OrderListAndJumpsGivePositionsRowsAndLoops) {
    for (const FlowCase& c : FlowCases) {
        const auto notes = play(c.module(), c.expected.size());
        EXPECT_EQ(rowsOf(notes), c.expected) << c.name;
        // One tick a row: every row starts one tick after the one before, however the song goes.
        for (std::size_t i = 0; i < notes.size(); ++i) ASSERT_EQ(notes[i].firstFrame, i * tickFrames(125)) << c.name << ", row start " << i;
    }
}

TEST_F(MusicClockTest, PlainSongPlaysEveryRowThenWrapsToZero) {
    const auto notes = play(fastSong(2, {0, 1}), 130);
    ASSERT_EQ(notes.size(), 130u);
    for (std::size_t i = 0; i < 128; ++i) {
        EXPECT_EQ((Row{notes[i].position, notes[i].row, notes[i].loopCount}), (Row{int(i / 64), int(i % 64), 0}));
        EXPECT_EQ(notes[i].firstFrame, i * tickFrames(125)) << i;
    }
    EXPECT_EQ((Row{notes[128].position, notes[128].row, notes[128].loopCount}), (Row{0, 0, 1}));
}

TEST_F(MusicClockTest, PatternBreakReadsItsParameterAsDecimalAtMost63) {
    struct Case { std::uint8_t info; int row; };
    for (const Case c : {Case{0x00, 0}, Case{0x10, 10}, Case{0x32, 32}, Case{0x63, 63}, Case{0x5A, 60},
                         Case{0x64, 63}, Case{0x70, 63}, Case{0x99, 63}, Case{0xFF, 63}}) {
        auto m = fastSong(2, {0, 1});
        m.patterns[0].at(0, 0) = breakTo(c.info);
        const auto rows = rowsOf(play(m, 2));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1], (Row{1, c.row, 0})) << "C" << std::hex << int(c.info);
    }
}

TEST_F(MusicClockTest, HeldRowStartsOnceAndLastsItsHold) {
    auto m = fastSong(1, {0});
    m.patterns[0].at(1, 0) = patternDelay(2);
    m.patterns[0].at(3, 0) = breakTo(0);
    const auto notes = play(m, 5);
    EXPECT_EQ(rowsOf(notes), (std::vector<Row>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 1}}));
    const std::uint64_t t = tickFrames(125);
    std::vector<std::uint64_t> offsets;
    for (const auto& n : notes) offsets.push_back(n.firstFrame);
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, t, 4 * t, 5 * t, 6 * t}));
}

TEST_F(MusicClockTest, HeaderTempoOf32OrLessPlaysAs125) {
    struct Case { std::uint8_t header; std::uint64_t played; };
    for (const Case c : {Case{1, 125}, Case{20, 125}, Case{32, 125}, Case{33, 33}, Case{125, 125}, Case{150, 150}}) {
        auto m = fastSong(1, {0});
        m.initialTempo = c.header;
        const auto notes = play(m, 3);
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(notes[1].firstFrame, tickFrames(c.played)) << int(c.header);
        EXPECT_EQ(notes[2].firstFrame, 2 * tickFrames(c.played)) << int(c.header);
    }
}

// The song's first row starts once its first `speed` ticks, at the header's speed and tempo, have
// passed: the clock and the sound both. The device's first buffer is handed before the module
// starts; 8-bit mono at 11025 Hz, so a frame is a byte and silence is 80h.
TEST_F(MusicClockTest, FirstRowStartsOnceTheFirstSpeedTicksHavePassed) {
    std::vector<std::uint8_t> bytes;
    platform::headless::setAudioObserver(
        [](void* out, const std::uint8_t* frames, std::uint32_t count) {
            auto& all = *static_cast<std::vector<std::uint8_t>*>(out);
            all.insert(all.end(), frames, frames + count);
        },
        &bytes);
    struct Case { std::uint8_t speed, tempo; };
    for (const Case c : {Case{6, 125}, Case{3, 150}, Case{1, 33}, Case{0, 100}}) {
        bytes.clear();
        auto m = testfiles::songOf(1, {0});
        m.initialSpeed = c.speed;
        m.initialTempo = c.tempo;
        m.patterns[0].at(0, 0) = {s3m::note(4, 0), 1, 64, 0, 0};
        const auto notes = play(m, 2, testfiles::configBytes(3, 5, 0x220, 5, 1, 11025, 5));
        ASSERT_EQ(notes.size(), 2u);
        const std::uint64_t speed = c.speed ? c.speed : 6; // a header speed of 0 plays as 6
        const std::uint64_t tick = 11025 * 5 / (2 * std::uint64_t(c.tempo));
        const std::uint64_t moduleStart = platform::headless::audioState().format.bufferFrames;
        EXPECT_EQ(firstRowFrame, moduleStart + speed * tick) << int(c.speed) << "/" << int(c.tempo);
        EXPECT_EQ(notes[1].firstFrame, speed * tick) << int(c.speed) << "/" << int(c.tempo);
        ASSERT_GT(bytes.size(), firstRowFrame + tick);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + std::ptrdiff_t(firstRowFrame), [](std::uint8_t b) { return b == 0x80; }));
        EXPECT_TRUE(std::any_of(bytes.begin() + std::ptrdiff_t(firstRowFrame), bytes.begin() + std::ptrdiff_t(firstRowFrame + tick),
                                [](std::uint8_t b) { return b != 0x80; }))
            << int(c.speed) << "/" << int(c.tempo);
    }
}

TEST_F(MusicClockTest, SpeedAndTempoCommandsTakeEffectOnTheirOwnRow) {
    auto m = fastSong(1, {0});
    m.initialSpeed = 3;
    m.patterns[0].at(1, 0) = s3m::speed(2);
    m.patterns[0].at(2, 0) = s3m::tempo(150);
    m.patterns[0].at(3, 0) = breakTo(0);
    const auto notes = play(m, 5);
    std::vector<std::uint64_t> offsets;
    for (const auto& n : notes) offsets.push_back(n.firstFrame);
    const std::uint64_t slow = tickFrames(125), fast = tickFrames(150);
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 3 * slow, 5 * slow, 5 * slow + 2 * fast, 5 * slow + 4 * fast}));
    EXPECT_EQ(rowsOf(notes).back(), (Row{0, 0, 1}));
}

// The real speaker: Sound Blaster at 44100 Hz, 16-bit stereo, on the virtual device.
std::vector<std::uint8_t> blasterConfig() { return testfiles::configBytes(3, 5, 0x220, 5, 1, 44100, 10); }

TEST_F(MusicClockTest, ClockIsTheLastRowWhoseFirstFrameTheSpeakerHasPlayed) {
    testfiles::writeShowFiles(3);
    testfiles::writeBytes("MIDAS.CFG", blasterConfig());
    noted.clear();
    sound::setRowStartObserver(noteRow);
    sound::startMusic();
    const std::uint64_t startNs = platform::monotonicNs();
    int aheadOfTheSpeaker = 0;
    for (int frame = 0; frame < 800; ++frame) {
        sound::pollMusicClock();
        const std::uint64_t played = (platform::monotonicNs() - startNs) * 44100 / 1'000'000'000ull;
        auto heard = std::find_if(noted.rbegin(), noted.rend(), [&](const auto& n) { return n.firstFrame <= played; });
        if (heard == noted.rend()) {
            // Nothing of the song heard yet.
            EXPECT_EQ(sound::MusicClock.position, 0);
            EXPECT_EQ(sound::MusicClock.row, 0);
            gfx::waitRetrace();
            continue;
        }
        EXPECT_EQ(sound::MusicClock.position, heard->position) << frame;
        EXPECT_EQ(sound::MusicClock.row, heard->row) << frame;
        if (heard != noted.rbegin()) ++aheadOfTheSpeaker;
        gfx::waitRetrace();
    }
    // The player mixes a buffer ahead: often a row has been mixed that is not heard yet.
    EXPECT_GT(aheadOfTheSpeaker, 20);
    EXPECT_EQ(sound::MusicClock.position, 1); // 800 frames: 11.4 s, past the first 64 rows (6.1 s)
    sound::stopMusic();
}

// A poll after a gap: every row heard since the poll before, in order, ending with MusicClock,
// also after a gap longer than the notes reach back.
TEST_F(MusicClockTest, APollHearsEveryRowPassedSinceThePollBefore) {
    struct Case {
        const char* name;
        int gapFrames; // frames without a poll before the poll looked at
    };
    const Case cases[] = {
        {"the next frame", 1},
        {"the frame after a row start", 6},
        {"a frame a few rows later (0.6 s)", 42},
        {"10 s later", 701},
        {"40 s later, more rows than the notes hold", 2803},
        {"3 minutes later, past the song's first pass", 12615},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::reset();
        testfiles::writeShowFiles(3);
        testfiles::writeBytes("MIDAS.CFG", blasterConfig());
        noted.clear();
        sound::setRowStartObserver(noteRow);
        sound::startMusic();
        const std::uint64_t startNs = platform::monotonicNs();
        // The index of the last noted row the speaker has played, -1 for none.
        auto heardIndex = [&] {
            const std::uint64_t played = (platform::monotonicNs() - startNs) * 44100 / 1'000'000'000ull;
            long index = -1;
            for (std::size_t i = 0; i < noted.size(); ++i)
                if (noted[i].firstFrame <= played) index = long(i);
            return index;
        };
        for (int frame = 0; frame < 100; ++frame) {
            sound::pollMusicClock();
            gfx::waitRetrace();
        }
        sound::pollMusicClock();
        const long before = heardIndex();
        for (int frame = 0; frame < c.gapFrames; ++frame) gfx::waitRetrace();
        sound::SongPoll poll = sound::pollMusicClock();
        const long now = heardIndex();
        std::vector<Row> expected;
        for (long i = before + 1; i <= now; ++i)
            expected.push_back({noted[std::size_t(i)].position, noted[std::size_t(i)].row, 0});
        std::vector<Row> polled;
        for (sound::SongTime t{}; sound::takeHeardRow(poll.heard, t);) polled.push_back({t.position, t.row, 0});
        EXPECT_EQ(polled, expected);
        if (!polled.empty()) {
            EXPECT_EQ(polled.back(), (Row{sound::MusicClock.position, sound::MusicClock.row, 0}));
        }
        EXPECT_EQ(poll.now, sound::MusicClock);
        // A poll right after it hears nothing new.
        sound::SongPoll again = sound::pollMusicClock();
        sound::SongTime t{};
        EXPECT_TRUE(!sound::takeHeardRow(again.heard, t) || heardIndex() > now);
        sound::stopMusic();
        gfx::freeBackBuffer();
    }
}

TEST_F(MusicClockTest, PlayerInfoFlagsANewRowOncePerRow) {
    testfiles::writeShowFiles(3);
    testfiles::writeBytes("MIDAS.CFG", blasterConfig());
    sound::startMusic();
    int newRows = 0;
    for (int frame = 0; frame < 300; ++frame) {
        sound::PlayerInfo* info = nullptr;
        sound::getPlayerInfo(sound::currentPlayer(), info);
        ASSERT_NE(info, nullptr);
        newRows += info->newRow;
        sound::PlayerInfo* again = nullptr;
        sound::getPlayerInfo(sound::currentPlayer(), again);
        EXPECT_EQ(again, info);         // the same record every time
        EXPECT_EQ(again->newRow, 0);    // the query cleared it
        EXPECT_EQ(again->speed, 6);
        EXPECT_EQ(again->tempo, 125);
        EXPECT_EQ(again->channels, 2);
        gfx::waitRetrace();
    }
    // 300 frames of 14.27 ms, the first row heard after one 1024-frame buffer and the song's six
    // silent ticks (120 ms), 120 ms a row: rows 0 to 34.
    EXPECT_EQ(newRows, 35);
    sound::stopMusic();
}

TEST_F(MusicClockTest, SameModuleGivesTheSameClockInEveryFrame) {
    auto run = [&] {
        platform::headless::reset();
        testfiles::writeShowFiles(3);
        testfiles::writeBytes("MIDAS.CFG", blasterConfig());
        sound::startMusic();
        std::vector<std::pair<int, int>> clocks;
        for (int frame = 0; frame < 400; ++frame) {
            sound::pollMusicClock();
            clocks.emplace_back(sound::MusicClock.position, sound::MusicClock.row);
            gfx::waitRetrace();
        }
        sound::stopMusic();
        gfx::freeBackBuffer();
        return clocks;
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    EXPECT_EQ(first.front(), std::make_pair(0, 0));
}

TEST_F(MusicClockTest, NoSoundKeepsTheModulesTempoWithNoOutput) {
    testfiles::writeShowFiles(4);
    sound::startMusic();
    for (int frame = 0; frame < 701; ++frame) gfx::waitRetrace(); // 10.0 s
    sound::pollMusicClock();
    // 10 s, less six silent ticks before the first row, at 120 ms a row: row 82, that is
    // position 1, row 18.
    EXPECT_EQ(sound::MusicClock.position, 1);
    EXPECT_EQ(sound::MusicClock.row, 18);
    EXPECT_EQ(platform::headless::audioState().sink, platform::AudioSink::Silent);
    sound::stopMusic();
}

TEST_F(MusicClockTest, TheChosenRateAndModeAreWhatThePlayerRendersAndTheHostOpens) {
    // 8-bit mono at 11025 Hz: a tick of 220 frames at tempo 125, unsigned bytes around 80h.
    std::vector<std::uint8_t> bytes;
    platform::headless::setAudioObserver(
        [](void* out, const std::uint8_t* frames, std::uint32_t count) {
            auto& all = *static_cast<std::vector<std::uint8_t>*>(out);
            all.insert(all.end(), frames, frames + count);
        },
        &bytes);
    auto m = testfiles::songOf(1, {0});
    m.patterns[0].at(0, 0) = {s3m::note(4, 0), 1, 64, 0, 0};
    const auto notes = play(m, 3, testfiles::configBytes(3, 5, 0x220, 5, 1, 11025, 5));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].firstFrame, 6 * 220u);
    const auto state = platform::headless::audioState();
    EXPECT_EQ(state.format.rate, 11025u);
    EXPECT_EQ(state.format.channels, 1);
    EXPECT_EQ(state.format.bits, 8);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x70 || b > 0x90; }));
}

// The sound follows the song's course, not only the clock: a song of loops, breaks and jumps
// sounds, sample for sample, as its rows written out one after another in a single pattern.
TEST_F(MusicClockTest, SongOfLoopsAndJumpsSoundsAsItsRowsWrittenOut) {
    std::vector<std::uint8_t> bytes;
    platform::headless::setAudioObserver(
        [](void* out, const std::uint8_t* frames, std::uint32_t count) {
            auto& all = *static_cast<std::vector<std::uint8_t>*>(out);
            all.insert(all.end(), frames, frames + count);
        },
        &bytes);
    auto song = testfiles::songOf(2, {0, 1});
    song.channels = 3;
    song.initialSpeed = 2;
    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < 8; ++row) song.patterns[p].at(row, 0) = {s3m::note(4 + p, row), 1, std::uint8_t(40 + row), 0, 0};
    song.patterns[0].at(1, 1) = patternLoop(0);
    song.patterns[0].at(3, 1) = patternLoop(1);
    song.patterns[0].at(5, 1) = breakTo(0x03);
    song.patterns[0].at(5, 2) = jump(1);
    song.patterns[1].at(4, 1) = breakTo(0x00);
    const std::vector<Row> course = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 1, 0}, {0, 2, 0},
                                     {0, 3, 0}, {0, 4, 0}, {0, 5, 0}, {1, 3, 0}, {1, 4, 0}, {0, 0, 1}};
    const auto config = testfiles::configBytes(3, 5, 0x220, 5, 1, 11025, 5); // 8-bit mono, 220 frames a tick
    ASSERT_EQ(rowsOf(play(song, course.size(), config)), course);
    const std::vector<std::uint8_t> steered = bytes;

    auto written = testfiles::songOf(1, {0});
    written.channels = 3;
    written.initialSpeed = 2;
    for (std::size_t i = 0; i + 1 < course.size(); ++i) {
        written.patterns[0].rows[i] = song.patterns[std::size_t(course[i].position)].rows[std::size_t(course[i].row)];
        written.patterns[0].at(int(i), 1) = written.patterns[0].at(int(i), 2) = {};
    }
    bytes.clear();
    play(written, course.size(), config);
    // The device's first buffer, then two ticks of 220 one-byte frames a row.
    const std::size_t length = platform::headless::audioState().format.bufferFrames + (course.size() - 1) * 2 * 220;
    ASSERT_GE(bytes.size(), length);
    ASSERT_GE(steered.size(), length);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + std::ptrdiff_t(length), steered.begin()));
    EXPECT_TRUE(std::any_of(bytes.begin(), bytes.begin() + std::ptrdiff_t(length), [](std::uint8_t b) { return b != 0x80; }));
}

} // namespace
