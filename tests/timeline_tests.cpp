// The whole show in virtual time with the committed module: scenes in order at their clock values,
// the fade cadences frame by frame, golden frames of screen and DAC, the end at (26, 63) with exit
// code 0, and Esc in the middle of a scene.
#include "gfx/frame.h"
#include "gfx/image_bank.h"
#include "gfx/palette.h"
#include "gfx/pcx.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/show.h"
#include "show/timeline.h"
#include "sound/music.h"
#include "tests/scenes.h"
#include "tools/capture/picture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder to run the show in, as a user would: the committed module and a MIDAS.CFG for the
// silent device (No Sound, 44100 Hz), entered for the life of the object.
struct ShowFolder {
    fs::path previous = fs::current_path();
    fs::path dir;

    ShowFolder() {
        dir = fs::temp_directory_path() / ("vartelio-timeline-tests-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m", dir / "vartelio.s3m");
        // deviceNumber 4 (No Sound), cardType, port, irq, dma -1, mixingRate 44100, outputMode 0.
        const std::int16_t words[7] = {4, -1, -1, -1, -1, std::int16_t(44100 - 65536), 0};
        std::ofstream cfg(dir / "MIDAS.CFG", std::ios::binary);
        for (std::int16_t w : words) {
            const char bytes[2] = {char(w & 0xFF), char((w >> 8) & 0xFF)};
            cfg.write(bytes, 2);
        }
        cfg.close();
        fs::current_path(dir);
    }
    ~ShowFolder() {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

// One polled frame: its scene and clock, and DAC entries 10 and 31 (red) once the frame's fade
// cadence step, if any, has been taken.
struct Polled {
    int scene;
    std::uint16_t position;
    std::uint16_t row;
    std::uint8_t level10;
    std::uint8_t level31;
};

// A frame to keep: the first presented frame of the scene whose clock is at or past (position,
// row), or with `first` the scene's first frame.
struct GoldenFrame {
    const char* name;
    int scene;
    std::uint16_t position;
    std::uint16_t row;
    bool first = false;
};

constexpr GoldenFrame GoldenFrames[] = {
    {"scene01-title-fading-in", 1, 0, 16},
    {"scene07-title-flicker", 7, 3, 12},
    {"scene08-title-fading-out", 8, 3, 40},
    {"scene09-caption", 9, 3, 52},
    {"scene09-row60", 9, 3, 60},
    {"scene10-cycled-portrait", 10, 5, 18},
    {"scene11-portrait-and-label", 11, 10, 12},
    {"scene12-portrait-and-icon", 12, 13, 50},
    {"scene12-emblem", 12, 13, 58},
    {"scene13-first-frame", 13, 0, 0, true},
    {"scene14-text-card", 14, 15, 32},
    {"scene15-caption-decaying", 15, 17, 52},
    {"scene16-alternate-portrait", 16, 19, 12},
    {"scene17-swapped-pair", 17, 25, 10},
    {"scene18-final-frame", 18, 26, 63},
};
constexpr std::size_t GoldenCount = std::size(GoldenFrames);

struct Shot {
    bool taken = false;
    std::uint16_t position = 0;
    std::uint16_t row = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> dac{};
};

struct Recording {
    std::vector<Polled> polls;
    std::array<Shot, GoldenCount> shots;
    int lastScene = 0;
    std::uint16_t endPosition = 0, endRow = 0;
    std::uint8_t modeAfter = 0;
};

void observe(void* user, int scene, show::FramePhase phase, sound::SongTime clock) {
    Recording& rec = *static_cast<Recording*>(user);
    if (phase == show::FramePhase::Polled) {
        std::uint8_t r10, r31, g, b;
        gfx::readDacEntry(10, r10, g, b);
        gfx::readDacEntry(31, r31, g, b);
        rec.polls.push_back({scene, clock.position, clock.row, r10, r31});
        return;
    }
    const bool firstOfScene = rec.polls.size() < 2 || rec.polls[rec.polls.size() - 2].scene != scene;
    for (std::size_t i = 0; i < GoldenCount; ++i) {
        const GoldenFrame& g = GoldenFrames[i];
        Shot& shot = rec.shots[i];
        if (shot.taken || g.scene != scene) continue;
        const bool reached = g.first ? firstOfScene
                                     : clock.position > g.position || (clock.position == g.position && clock.row >= g.row);
        if (!reached) continue;
        shot.taken = true;
        shot.position = clock.position;
        shot.row = clock.row;
        shot.pixels.assign(platform::videoMemory(), platform::videoMemory() + platform::ScreenBytes);
        std::copy_n(platform::headless::dacTable(), 768, shot.dac.begin());
    }
}

// startUp, runTimeline and shutDown as the main sequence runs them, recorded frame by frame.
Recording runWholeShow() {
    Recording rec;
    ShowFolder folder;
    platform::headless::reset();
    show::resetShow();
    show::startUp({.observer = observe, .observerUser = &rec});
    show::runTimeline();
    rec.lastScene = show::currentScene();
    rec.endPosition = sound::MusicClock.position;
    rec.endRow = sound::MusicClock.row;
    show::shutDown();
    rec.modeAfter = platform::headless::currentMode();
    show::setFrameObserver(nullptr, nullptr);
    return rec;
}

const Recording& wholeShow() {
    static const Recording rec = runWholeShow();
    return rec;
}

struct Entry {
    int scene;
    std::uint16_t position;
    std::uint16_t row;
};

// Where each scene's first poll finds the song: the end value of the scene before it, row 0 of
// its position when that scene ends at any row.
std::vector<Entry> sceneEntries() {
    std::vector<Entry> entries{{1, 0, 0}};
    const auto table = show::scenes();
    for (std::size_t i = 0; i + 1 < table.size(); ++i)
        entries.push_back({table[i + 1].number, table[i].end.position, table[i].endAnyRow ? std::uint16_t(0) : table[i].end.row});
    return entries;
}

TEST(Timeline, ScenesComeInOrderAtTheirClockValuesAndTheShowEndsAt26And63) {
    const Recording& rec = wholeShow();
    ASSERT_FALSE(rec.polls.empty());
    std::vector<Entry> entered;
    for (std::size_t i = 0; i < rec.polls.size(); ++i) {
        const Polled& p = rec.polls[i];
        if (i == 0 || rec.polls[i - 1].scene != p.scene) entered.push_back({p.scene, p.position, p.row});
    }
    const std::vector<Entry> SceneEntries = sceneEntries();
    ASSERT_EQ(SceneEntries.size(), std::size_t(testscenes::lastScene()));
    ASSERT_EQ(entered.size(), SceneEntries.size());
    for (std::size_t i = 0; i < entered.size(); ++i) {
        EXPECT_EQ(entered[i].scene, SceneEntries[i].scene);
        EXPECT_EQ(entered[i].position, SceneEntries[i].position) << "scene " << entered[i].scene;
        EXPECT_EQ(entered[i].row, SceneEntries[i].row) << "scene " << entered[i].scene;
    }
    const sound::SongTime end = testscenes::showEnd();
    EXPECT_EQ(rec.lastScene, testscenes::lastScene());
    EXPECT_EQ(rec.endPosition, end.position);
    EXPECT_EQ(rec.endRow, end.row);
    EXPECT_EQ(rec.polls.back().position, end.position);
    EXPECT_EQ(rec.polls.back().row, end.row);
    EXPECT_EQ(rec.modeAfter, platform::ModeText);
    // Only the last frame reaches the last scene's end.
    const auto finals = std::count_if(rec.polls.begin(), rec.polls.end(), [end](const Polled& p) {
        return p.position == end.position && p.row == end.row;
    });
    EXPECT_EQ(finals, 1);
}

// The polled frames of one scene, in order.
std::vector<Polled> framesOf(const Recording& rec, int scene) {
    std::vector<Polled> frames;
    for (const Polled& p : rec.polls)
        if (p.scene == scene) frames.push_back(p);
    return frames;
}

TEST(Timeline, FadeCadencesStepInFrameNPlusOneAndEveryNFramesAfter) {
    const Recording& rec = wholeShow();
    // Entry 31 is white (63) in the main palette. Scene 1 fades it in from black, one level in
    // frames 7, 13, 19 ...; scene 2 fades it out from there on the same cadence.
    const auto scene1 = framesOf(rec, 1), scene2 = framesOf(rec, 2);
    ASSERT_GT(scene1.size(), 12u);
    for (std::size_t f = 1; f <= scene1.size(); ++f)
        ASSERT_EQ(scene1[f - 1].level31, std::min<std::size_t>(63, (f - 1) / 6)) << "scene 1 frame " << f;
    const int reached = scene1.back().level31;
    for (std::size_t f = 1; f <= scene2.size(); ++f)
        ASSERT_EQ(scene2[f - 1].level31, std::max<int>(0, reached - int((f - 1) / 6))) << "scene 2 frame " << f;

    // Scenes 7 and 8 on a period of 4, scene 7 from the black of its entry.
    const auto scene7 = framesOf(rec, 7), scene8 = framesOf(rec, 8);
    for (std::size_t f = 1; f <= scene7.size(); ++f)
        ASSERT_EQ(scene7[f - 1].level31, std::min<std::size_t>(63, (f - 1) / 4)) << "scene 7 frame " << f;
    const int reached7 = scene7.back().level31;
    for (std::size_t f = 1; f <= scene8.size(); ++f)
        ASSERT_EQ(scene8[f - 1].level31, std::max<int>(0, reached7 - int((f - 1) / 4))) << "scene 8 frame " << f;

    // Scene 18, after the poll: from the entry flash, entry 31 (target 63) loses a level in frames
    // 5, 9, 13 ... from fadeOutStep alone; entry 10 (target 20) also loses one a frame to
    // fadeDownStep(1) in every earlier frame while it stands above its target.
    const auto scene18 = framesOf(rec, 18);
    ASSERT_GT(scene18.size(), 40u);
    for (std::size_t f = 1; f <= scene18.size(); ++f)
        ASSERT_EQ(scene18[f - 1].level31, std::max<int>(0, 63 - int((f - 1) / 4))) << "scene 18 frame " << f;
    for (std::size_t f = 1; f <= 30; ++f)
        ASSERT_EQ(scene18[f - 1].level10, 63 - int(f - 1) - int((f - 1) / 4)) << "scene 18 frame " << f;
}

// A 6-bit DAC level back from the 8-bit palette entry it was stored as.
std::uint8_t levelOf(std::uint8_t eightBit) { return std::uint8_t((eightBit * 63 + 127) / 255); }

// Scene 13's entry loads the portrait palette by drawing IMG_00 at (0, 0); the first frame shows
// that copy under the frame's own pair, all of it nearly white from the entry's flash.
TEST(Timeline, Scene13FirstFrameShowsThePaletteLoadsCopyUnderThePair) {
    const Recording& rec = wholeShow();
    const Shot& shot = rec.shots[9];
    ASSERT_STREQ(GoldenFrames[9].name, "scene13-first-frame");
    ASSERT_TRUE(shot.taken);
    std::vector<std::uint8_t> expected(platform::ScreenBytes, 0);
    gfx::blitPcx(0, 0, gfx::imageBytes(gfx::IMG_00), expected.data(), 0);
    gfx::blitPcx(29, 36, gfx::imageBytes(gfx::IMG_00), expected.data(), 0);
    gfx::blitPcx(171, 36, gfx::imageBytes(gfx::IMG_01), expected.data(), 0);
    EXPECT_EQ(shot.pixels, expected);
    // One fadeDownStep(1) after the flash: every component at 62, or at its target if that is higher.
    EXPECT_TRUE(std::all_of(shot.dac.begin(), shot.dac.begin() + 765, [](std::uint8_t v) { return v >= 62; }));
}

TEST(Timeline, GoldenFramesMatchTheirReviewedReferences) {
    for (int level = 0; level < 64; ++level) ASSERT_EQ(levelOf(platform::dacTo8Bit(std::uint8_t(level))), level);
    const Recording& rec = wholeShow();
    const fs::path references = fs::path(VARTELIO_SOURCE_DIR) / "tests" / "data" / "golden";
    const fs::path actuals = fs::path(VARTELIO_BINARY_DIR) / "golden-actual";
    for (std::size_t i = 0; i < GoldenCount; ++i) {
        const GoldenFrame& g = GoldenFrames[i];
        const Shot& shot = rec.shots[i];
        SCOPED_TRACE(g.name);
        ASSERT_TRUE(shot.taken) << "the show never presented this frame";
        std::uint8_t palette[768];
        capture::dacToPalette(shot.dac.data(), palette);
        const fs::path reference = references / (std::string(g.name) + ".png");
        capture::IndexedImage stored;
        if (!capture::readIndexedPng(reference.string(), stored)) {
            fs::create_directories(references);
            ASSERT_TRUE(capture::writeIndexedPng(reference.string(), 320, 200, shot.pixels.data(), palette, 9));
            ADD_FAILURE() << "no reference yet: written to " << reference << " (clock " << shot.position << ", "
                          << shot.row << "); look at it, and commit it if it is right";
            continue;
        }
        std::array<std::uint8_t, 768> storedDac{};
        for (int c = 0; c < 768; ++c) storedDac[std::size_t(c)] = levelOf(stored.palette[c]);
        const bool same = stored.width == 320 && stored.height == 200 && stored.pixels == shot.pixels && storedDac == shot.dac;
        if (!same) {
            fs::create_directories(actuals);
            const fs::path actual = actuals / (std::string(g.name) + ".png");
            capture::writeIndexedPng(actual.string(), 320, 200, shot.pixels.data(), palette, 9);
            ADD_FAILURE() << "differs from " << reference << "; this run's frame is in " << actual;
        }
    }
}

// Printed by a child as it exits, for the parent to match.
struct ExitReport {
    std::uint16_t position = 0, row = 0;
    int scene = 0;
    std::uint64_t frames = 0;
};
ExitReport exitReport;

void printExitReport() {
    const std::uint64_t escTests = platform::headless::escQueries();
    std::fprintf(stderr, "exit: scene %d at (%u, %u), an Esc test in each of the %s frames, mode %d\n",
                 exitReport.scene, unsigned(exitReport.position), unsigned(exitReport.row),
                 escTests == exitReport.frames ? "polled" : "NOT all", int(platform::headless::currentMode()));
}

void countFrame(void*, int scene, show::FramePhase phase, sound::SongTime now) {
    if (phase != show::FramePhase::Polled) return;
    exitReport = {now.position, now.row, scene, exitReport.frames + 1};
}

TEST(TimelineExit, TheMainSequenceEndsAfterTheLastSceneWithExitCode0) {
    ShowFolder folder;
    EXPECT_EXIT(
        {
            platform::headless::reset();
            show::setFrameObserver(countFrame, nullptr);
            std::atexit(printExitReport);
            std::exit(show::mainSequence());
        },
        ::testing::ExitedWithCode(0),
        "exit: " + testscenes::lastSceneAtEndPattern() + ", an Esc test in each of the polled frames, mode 3");
}

// Esc goes down in the frame whose poll first shows (11, 40): that frame is presented, the Esc
// test sees it, and the program ends there with exit code 0 and no further poll.
void pressEscAt11And40(void*, int scene, show::FramePhase phase, sound::SongTime now) {
    countFrame(nullptr, scene, phase, now);
    if (phase == show::FramePhase::Polled && now.position == 11 && now.row == 40)
        platform::headless::pressEscFromQuery(platform::headless::escQueries());
}

TEST(TimelineExit, EscInTheMiddleOfASceneEndsInThatFrame) {
    ShowFolder folder;
    EXPECT_EXIT(
        {
            platform::headless::reset();
            show::setFrameObserver(pressEscAt11And40, nullptr);
            std::atexit(printExitReport);
            std::exit(show::mainSequence());
        },
        ::testing::ExitedWithCode(0), "exit: scene 11 at \\(11, 40\\), an Esc test in each of the polled frames, mode 3");
}

// The program held up in a frame (its display stopped, the process stopped and continued) while
// the music plays on: the poll after it is past the scene's end value, and the scene still ends
// there. The scenes of the frames after the held-up one are printed at the exit.
struct HeldUp {
    sound::SongTime at;
    int retraces = 0;
    bool done = false;
    std::string scenesAfter;
    int framesAfter = 0;
};
HeldUp heldUp;

void holdUpOnce(void*, int scene, show::FramePhase phase, sound::SongTime now) {
    if (phase != show::FramePhase::Polled) return;
    if (heldUp.done) {
        heldUp.scenesAfter.append(1, ' ').append(std::to_string(scene));
        if (++heldUp.framesAfter == 6) platform::headless::pressEscFromQuery(platform::headless::escQueries());
        return;
    }
    if (now.position != heldUp.at.position || now.row != heldUp.at.row) return;
    for (int i = 0; i < heldUp.retraces; ++i) platform::waitVerticalRetrace();
    heldUp.done = true;
}

TEST(TimelineExit, ASceneEndsAfterAStallThatPassedItsEndValue) {
    struct Case {
        const char* name;
        sound::SongTime at;
        int retraces;
        std::string scenesAfter; // of the frames after the held-up one
    };
    const sound::SongTime end = testscenes::showEnd();
    const Case cases[] = {
        {"the display stops for 0.6 s at (0, 31), a row before scene 1 ends", {0, 31}, 42, " 1 2 2 2 2 2"},
        {"a 3 s stop at (3, 46), past scene 8's end and into position 4, scene 9's", {3, 46}, 210, " 8 9 10 10 10 10"},
        {"a stop over the last scene's end, the end of the show",
         {end.position, std::uint16_t(end.row - 1)}, 30, " " + std::to_string(testscenes::lastScene())},
        {"a 20 s stop at (0, 31), past the ends of scenes 1 to 5", {0, 31}, 1402, " 1 2 3 4 5 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFolder folder;
        EXPECT_EXIT(
            {
                platform::headless::reset();
                heldUp.at = c.at;
                heldUp.retraces = c.retraces;
                show::setFrameObserver(holdUpOnce, nullptr);
                std::atexit([] { std::fprintf(stderr, "after the stall:%s.\n", heldUp.scenesAfter.c_str()); });
                std::exit(show::mainSequence());
            },
            ::testing::ExitedWithCode(0), std::string("after the stall:") + c.scenesAfter + "\\.");
    }
}

// A stall of any length, in virtual time: the program held up in the frame that polls `at`, for
// longer than the song clock keeps its row notes (256 rows, 31 s after the drop) and far longer,
// while the music plays on. Every scene whose end went by ends after it, one frame each and in
// order; then the show is in the scene the music is in, as an unheld run has it at that song time;
// after ten minutes the show has passed its own end.
struct Stall {
    sound::SongTime at;
    int retraces = 0;
    bool done = false;
    std::vector<Polled> after; // the polled frames after the held-up one
};

void stallOnce(void* user, int scene, show::FramePhase phase, sound::SongTime now) {
    Stall& stall = *static_cast<Stall*>(user);
    if (phase != show::FramePhase::Polled) return;
    if (stall.done) {
        stall.after.push_back({scene, now.position, now.row, 0, 0});
        if (stall.after.size() == 30) platform::headless::pressEscFromQuery(platform::headless::escQueries());
        return;
    }
    if (!(now == stall.at)) return;
    for (int i = 0; i < stall.retraces; ++i) platform::waitVerticalRetrace();
    stall.done = true;
}

TEST(TimelineStall, EveryEndThatWentByEndsItsSceneInOrderAndTheShowCatchesUpWithTheMusic) {
    constexpr int PerSecond = 70; // retraces, a little under the 70.086 Hz
    struct Case {
        const char* name;
        sound::SongTime at;
        int seconds;
    };
    const Case cases[] = {
        {"31 s at (0, 20), in the intro", {0, 20}, 31},
        {"31 s at (10, 30), after the drop", {10, 30}, 31},
        {"45 s at (0, 20), as the X server stopped", {0, 20}, 45},
        {"60 s at (0, 20)", {0, 20}, 60},
        {"60 s at (3, 40), a row before scene 8 ends", {3, 40}, 60},
        {"60 s at (16, 10), into scene 17", {16, 10}, 60},
        {"10 minutes at (0, 20)", {0, 20}, 600},
        {"10 minutes at (13, 40)", {13, 40}, 600},
    };
    // The scenes an unheld run shows at a song time of the song's one pass: at a scene's end
    // value, the frame that polls it first still belongs to the scene it ends, the next one
    // polling it to the next scene.
    const Recording& unheld = wholeShow();
    auto scenesAt = [&](std::uint16_t position, std::uint16_t row) {
        std::pair<int, int> seen{-1, -1};
        for (const Polled& p : unheld.polls) {
            if (p.position != position || p.row != row) continue;
            if (seen.first < 0) seen.first = p.scene;
            seen.second = p.scene;
        }
        return seen;
    };
    auto sceneAt = [&](std::uint16_t position, std::uint16_t row) { return scenesAt(position, row).first; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFolder folder;
        Stall stall;
        stall.at = c.at;
        stall.retraces = c.seconds * PerSecond;
        platform::headless::reset();
        show::resetShow();
        ASSERT_TRUE(show::startUp({.observer = stallOnce, .observerUser = &stall}).started());
        const show::ShowEnding ending = show::runTimeline();
        EXPECT_EQ(show::shutDown(), 0);
        show::setFrameObserver(nullptr, nullptr);
        ASSERT_TRUE(stall.done);
        ASSERT_FALSE(stall.after.empty());

        const int heldIn = sceneAt(c.at.position, c.at.row);
        EXPECT_EQ(stall.after.front().scene, heldIn);
        for (std::size_t i = 1; i < stall.after.size(); ++i) {
            const int step = stall.after[i].scene - stall.after[i - 1].scene;
            EXPECT_TRUE(step == 0 || step == 1) << "frame " << i << ": scene " << stall.after[i - 1].scene << " to "
                                                << stall.after[i].scene;
        }
        if (c.seconds >= 600) {
            // Every scene's end went by: one frame each, and the show is over.
            EXPECT_EQ(ending.how, show::ShowEnd::LastScene);
            EXPECT_EQ(stall.after.back().scene, show::SceneCount);
            EXPECT_LE(stall.after.size(), std::size_t(show::SceneCount - heldIn + 1));
            continue;
        }
        EXPECT_EQ(ending.how, show::ShowEnd::Esc);
        // Once the ends that went by are taken, each frame is in the scene the music is in.
        const Polled& caughtUp = stall.after[std::size_t(show::SceneCount)];
        EXPECT_GT(sceneAt(caughtUp.position, caughtUp.row), heldIn);
        for (std::size_t i = std::size_t(show::SceneCount); i < stall.after.size(); ++i) {
            const Polled& p = stall.after[i];
            const auto [first, last] = scenesAt(p.position, p.row);
            EXPECT_TRUE(p.scene >= first && p.scene <= last && first > 0)
                << "scene " << p.scene << " at (" << p.position << ", " << p.row << ")";
        }
    }
}

// A stop asked for in the frame whose poll first shows (11, 40): that frame runs to its present
// and the loop returns, with no further poll and the scene left where it was; a reset clears it.
struct StopRecord {
    int polls = 0, presents = 0;
    sound::SongTime last{0, 0};
};

void stopAt11And40(void* user, int, show::FramePhase phase, sound::SongTime now) {
    StopRecord& rec = *static_cast<StopRecord*>(user);
    if (phase == show::FramePhase::Presented) {
        ++rec.presents;
        return;
    }
    ++rec.polls;
    rec.last = now;
    if (now.position == 11 && now.row == 40) show::stopTimeline();
}

// Which presented frame ends its scene, as the observer is told: over the whole show exactly
// one a scene, each the frame before the next scene's first; with a stop, the frame in progress,
// though its scene would have gone on.
struct PresentedFrames {
    std::vector<int> scenes;
    std::vector<bool> last;
    bool stopAt11And40 = false;
};

void recordPresented(void* user, int scene, show::FramePhase phase, sound::SongTime now) {
    PresentedFrames& rec = *static_cast<PresentedFrames*>(user);
    if (phase == show::FramePhase::Polled) {
        if (rec.stopAt11And40 && now.position == 11 && now.row == 40) show::stopTimeline();
        return;
    }
    rec.scenes.push_back(scene);
    rec.last.push_back(show::presentedFrameIsLast());
}

TEST(Timeline, TheObserverIsToldWhichFrameEndsItsScene) {
    ShowFolder folder;
    for (const bool stop : {false, true}) {
        PresentedFrames rec;
        rec.stopAt11And40 = stop;
        platform::headless::reset();
        show::resetShow();
        show::startUp({.observer = recordPresented, .observerUser = &rec});
        show::runTimeline();
        show::shutDown();
        ASSERT_FALSE(rec.scenes.empty());
        const std::size_t n = rec.scenes.size();
        int lasts = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const bool endsScene = i + 1 == n || rec.scenes[i + 1] != rec.scenes[i];
            EXPECT_EQ(rec.last[i], endsScene) << "frame " << i << " of scene " << rec.scenes[i] << (stop ? ", stopped" : "");
            lasts += rec.last[i];
        }
        EXPECT_EQ(rec.scenes.back(), stop ? 11 : testscenes::lastScene());
        EXPECT_EQ(lasts, rec.scenes.back());
    }
}

TEST(Timeline, AStopEndsTheLoopAfterTheFrameInProgress) {
    ShowFolder folder;
    StopRecord rec;
    platform::headless::reset();
    show::resetShow();
    show::startUp({.observer = stopAt11And40, .observerUser = &rec});
    show::runTimeline();
    EXPECT_EQ(show::currentScene(), 11);
    EXPECT_EQ(rec.last, (sound::SongTime{11, 40}));
    EXPECT_EQ(rec.presents, rec.polls);
    show::shutDown();

    // A reset forgets a stop asked for: the next run goes to the show's end.
    show::stopTimeline();
    show::resetShow();
    show::startUp();
    show::runTimeline();
    EXPECT_EQ(show::currentScene(), testscenes::lastScene());
    show::shutDown();
}

} // namespace
