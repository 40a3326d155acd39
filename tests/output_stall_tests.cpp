// The sound output going away in the middle of the music: the kit notices that the device asks for
// nothing any more, goes on with a silent output on the platform clock, and the song clock (and the
// show timed by it) keeps the module's pace to the end; the kit still closes cleanly.
#include "sound_fixture.h"

#include "platform/common/audio_buffer.h"
#include "platform/monotonic_clock.h"
#include "show/show.h"
#include "show/timeline.h"
#include "tests/scenes.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using platform::headless::audioState;

class OutputStall : public SoundTest {};

TEST_F(OutputStall, TheClockGoesOnAtTheModulesPaceOnASilentOutput) {
    testfiles::writeShowFiles(3); // a Sound Blaster 16 at 44100 Hz, 120 ms a row
    sound::startMusic();
    ASSERT_EQ(audioState().sink, platform::AudioSink::Host);
    auto rowNumber = [] { return int(sound::MusicClock.position) * 64 + int(sound::MusicClock.row); };
    for (int frame = 0; frame < 140; ++frame) { // 2 s
        sound::pollMusicClock();
        gfx::waitRetrace();
    }
    const int before = rowNumber();
    platform::headless::stallHostAudio(true);
    int stalledFor = 0;
    for (int frame = 0; frame < 841; ++frame) { // 12 s more
        sound::pollMusicClock();
        if (audioState().sink == platform::AudioSink::Host) ++stalledFor;
        gfx::waitRetrace();
    }
    // About two seconds of frozen clock, then the song's own pace again: 10 s is 83 rows.
    EXPECT_GE(stalledFor, 140);
    EXPECT_LE(stalledFor, 150);
    EXPECT_EQ(audioState().sink, platform::AudioSink::Silent);
    EXPECT_TRUE(audioState().running);
    EXPECT_EQ(platform::headless::silenceReports(), std::vector{platform::SilenceCause::Stopped});
    const int advanced = (rowNumber() - before + 128) % 128; // the fixture song is 2 x 64 rows
    EXPECT_GE(advanced, 83 - 6);
    EXPECT_LE(advanced, 83 + 1);
    sound::stopMusic();
    EXPECT_FALSE(audioState().open);
    for (int s = 0; s < sound::StageCount; ++s) EXPECT_FALSE(sound::stageMarked(sound::Stage(s))) << s;
}

// An output that says it is lost (the sound server gone) while it still asks for sound at its pace
// gives way at the next poll: to the default output opened again where there is one, or to the
// silent one, told of once; the song keeps its pace either way.
TEST_F(OutputStall, ALostOutputGivesWayToTheDefaultOneOrTheSilentOne) {
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "a default output is there" : "none is");
        testfiles::writeShowFiles(3);
        sound::startMusic();
        auto rowNumber = [] { return int(sound::MusicClock.position) * 64 + int(sound::MusicClock.row); };
        for (int frame = 0; frame < 140; ++frame) {
            sound::pollMusicClock();
            gfx::waitRetrace();
        }
        const int before = rowNumber();
        const std::uint64_t opens = platform::headless::audioOpens();
        platform::headless::loseHostAudio();
        if (!comesBack) platform::headless::setHostAudioPresent(false);
        for (int frame = 0; frame < 701; ++frame) { // 10 s
            sound::pollMusicClock();
            gfx::waitRetrace();
        }
        EXPECT_EQ(audioState().sink, comesBack ? platform::AudioSink::Host : platform::AudioSink::Silent);
        EXPECT_TRUE(audioState().running);
        EXPECT_EQ(platform::headless::audioOpens(), opens + 1);
        EXPECT_EQ(platform::headless::silenceReports(),
                  comesBack ? std::vector<platform::SilenceCause>{} : std::vector{platform::SilenceCause::Stopped});
        const int advanced = (rowNumber() - before + 128) % 128;
        EXPECT_GE(advanced, 83 - 2);
        EXPECT_LE(advanced, 83 + 1);
        sound::stopMusic();
        platform::headless::reset();
    }
}

// Gaps that are not a lost output: the output's slow start (a sound server resuming a sink waits
// before its second pull), and a main loop that was held up itself (the program was suspended),
// each followed by the output playing on.
TEST_F(OutputStall, SlowStartsAndHeldUpPollsKeepTheHostOutput) {
    struct Case {
        const char* name;
        int framesBefore;  // frames polled before the output stops asking
        int stalledFrames; // frames the output asks for nothing
        bool polled;       // whether the main loop polls during the gap
    };
    const Case cases[] = {
        {"the output waits 2.5 s after its first pull", 0, 178, true},
        {"a 3 s suspension of the whole program", 140, 210, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::reset();
        testfiles::writeShowFiles(3);
        sound::startMusic();
        for (int frame = 0; frame < c.framesBefore; ++frame) {
            sound::pollMusicClock();
            gfx::waitRetrace();
        }
        platform::headless::stallHostAudio(true);
        for (int frame = 0; frame < c.stalledFrames; ++frame) {
            if (c.polled) sound::pollMusicClock();
            gfx::waitRetrace();
        }
        platform::headless::stallHostAudio(false);
        for (int frame = 0; frame < 70; ++frame) {
            sound::pollMusicClock();
            gfx::waitRetrace();
        }
        EXPECT_EQ(audioState().sink, platform::AudioSink::Host);
        EXPECT_TRUE(platform::headless::silenceReports().empty());
        sound::stopMusic();
        gfx::freeBackBuffer();
    }
}

// The time before an output first plays is not a stall: one that takes its first buffers at once
// and plays only seconds later (a browser's new audio context) keeps playing; one that never plays
// gives way to a silent output after five seconds, the user is told, and the song keeps its pace.
TEST_F(OutputStall, AnOutputIsWaitedForUntilItPlaysAndOneThatNeverDoesIsToldOf) {
    struct Case {
        const char* name;
        bool pullsFirst;      // the output takes its lead at once (else it never pulls)
        int silentFrames;     // frames before it plays; -1: never
        bool replaced;
    };
    const Case cases[] = {
        {"takes its lead at once and plays after 3 s", true, 210, false},
        {"takes its lead at once and plays after 4.5 s", true, 315, false},
        {"takes its lead at once and never plays", true, -1, true},
        {"never pulls at all", false, -1, true},
    };
    constexpr int Frames = 841; // 12 s
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::reset();
        testfiles::writeShowFiles(3); // 120 ms a row
        if (c.pullsFirst) platform::headless::holdHostAudioStart(true);
        else platform::headless::stallHostAudio(true);
        sound::startMusic();
        int hostFrames = 0;
        for (int frame = 0; frame < Frames; ++frame) {
            if (frame == c.silentFrames) platform::headless::holdHostAudioStart(false);
            sound::pollMusicClock();
            if (audioState().sink == platform::AudioSink::Host) ++hostFrames;
            gfx::waitRetrace();
        }
        const int rows = int(sound::MusicClock.position) * 64 + int(sound::MusicClock.row);
        if (c.replaced) {
            EXPECT_EQ(audioState().sink, platform::AudioSink::Silent);
            EXPECT_GE(hostFrames, 350); // 5 s
            EXPECT_LE(hostFrames, 352);
            EXPECT_EQ(platform::headless::silenceReports(), std::vector{platform::SilenceCause::NeverStarted});
            // The 7 s after it: 58 rows at the song's pace (and the lead taken before, 3 rows).
            EXPECT_GE(rows, 58 - 3);
            EXPECT_LE(rows, 58 + 4);
        } else {
            EXPECT_EQ(audioState().sink, platform::AudioSink::Host);
            EXPECT_TRUE(platform::headless::silenceReports().empty());
            const int expected = (Frames - c.silentFrames) * 1000 / 70086 * 1000 / 120;
            EXPECT_GE(rows, expected - 3);
            EXPECT_LE(rows, expected + 4);
        }
        sound::stopMusic();
        gfx::freeBackBuffer();
    }
}

// The whole show with the real module, the device gone from position 8 on: it still ends at
// (26, 63) with exit code 0.
struct StallReport {
    int scene = 0;
    unsigned position = 0, row = 0;
    int frames = 0;
};
StallReport report;

void stallFromPosition8(void*, int scene, show::FramePhase phase, sound::SongTime now) {
    if (phase != show::FramePhase::Polled) return;
    report = {scene, now.position, now.row, report.frames + 1};
    if (now.position == 8) platform::headless::stallHostAudio(true);
    // The show lasts about 15,100 frames; a frozen clock would hold it for ever.
    if (report.frames > 20000) std::_Exit(3);
}

TEST_F(OutputStall, TheShowReachesItsEndSilently) {
    const auto module = testfiles::readBytes(std::filesystem::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m");
    testfiles::writeBytes("vartelio.s3m", module);
    testfiles::writeBytes("MIDAS.CFG", testfiles::configBytes(3, 5, 0x220, 5, 1, 44100, 10));
    EXPECT_EXIT(
        {
            platform::headless::reset();
            show::setFrameObserver(stallFromPosition8, nullptr);
            std::atexit([] {
                std::fprintf(stderr, "end: scene %d at (%u, %u), output %s, audio %s\n", report.scene,
                             report.position, report.row,
                             audioState().sink == platform::AudioSink::Silent ? "silent" : "host",
                             audioState().open ? "open" : "closed");
            });
            std::exit(show::mainSequence());
        },
        ::testing::ExitedWithCode(0), "end: " + testscenes::lastSceneAtEndPattern() + ", output silent, audio closed");
}

// The pace of the output that plays nothing (No Sound, and the stand-in for a lost output): a
// pull a little late is made up for, so the song keeps its tempo; a pull long overdue means the
// output was stopped with the program (Ctrl+Z and fg, a suspend), and the song goes on from where
// it stopped instead of jumping ahead by the time lost.
TEST(SilentPace, LatePullsCatchUpAndAStoppedOutputGoesOnFromWhereItStopped) {
    constexpr std::uint32_t Frames = 256, Rate = 8000; // 32 ms a pull
    constexpr std::uint64_t Period = 32'000'000;
    struct Case {
        const char* name;
        std::uint64_t lastPullLateNs; // how late the fourth pull is taken
        std::uint64_t nextDueNs;      // when the fifth is due, from the first pull
    };
    const Case cases[] = {
        {"every pull on time", 0, 4 * Period},
        {"a pull 10 ms late", 10'000'000, 4 * Period},
        {"a pull three periods late", 3 * Period, 4 * Period},
        {"a 3 s stop", 3'000'000'000, 3 * Period + 3'000'000'000 + Period},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::PullPace pace;
        const std::uint64_t start = 5'000'000'000;
        EXPECT_EQ(platform::pacePull(pace, start, Frames, Rate), start + Period);
        EXPECT_EQ(platform::pacePull(pace, start + Period, Frames, Rate), start + 2 * Period);
        EXPECT_EQ(platform::pacePull(pace, start + 2 * Period, Frames, Rate), start + 3 * Period);
        EXPECT_EQ(platform::pacePull(pace, start + 3 * Period + c.lastPullLateNs, Frames, Rate), start + c.nextDueNs);
    }
}

} // namespace
