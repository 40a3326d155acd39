// The player around the show: the moments a viewer can name, and seeks and pauses that leave every
// frame and sample after them as a run that was never interrupted has them, checked against the
// whole-show fixture's frame hashes and an unbroken run's sound, headless on virtual time.
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "platform/player.h"
#include "show/player.h"
#include "show/show.h"
#include "show/timeline.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/music.h"
#include "tools/capture/capture.h"
#include "tools/capture/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::headless::WhilePaused;
using show::When;

struct WhenCase {
    const char* text;
    std::optional<When::Kind> kind; // none: not a moment
    std::uint64_t ns;
    sound::SongTime song;
    int scene;
};

constexpr std::uint64_t S = 1'000'000'000ull;

TEST(PlayerWhen, ParsesEveryFormAndRefusesTheRest) {
    const WhenCase cases[] = {
        {"83.5", When::Kind::Seconds, 83 * S + S / 2, {}, 0},
        {"0", When::Kind::Seconds, 0, {}, 0},
        {"1:23.5", When::Kind::Seconds, 83 * S + S / 2, {}, 0},
        {"1:23", When::Kind::Seconds, 83 * S, {}, 0},
        {"3:05", When::Kind::Seconds, 185 * S, {}, 0},
        {"12:32", When::Kind::SongTime, 0, {12, 32}, 0},
        {"26:63", When::Kind::SongTime, 0, {26, 63}, 0},
        {"song:2:10", When::Kind::SongTime, 0, {2, 10}, 0},
        {"scene:1", When::Kind::Scene, 0, {}, 1},
        {"scene:18", When::Kind::Scene, 0, {}, 18},
        {"scene:0", std::nullopt, 0, {}, 0},
        {"scene:19", std::nullopt, 0, {}, 0},
        {"scene:", std::nullopt, 0, {}, 0},
        {"12:64", std::nullopt, 0, {}, 0},
        {"1:60", std::nullopt, 0, {}, 0},
        {"1:5", std::nullopt, 0, {}, 0},
        {"song:83", std::nullopt, 0, {}, 0},
        {"-3", std::nullopt, 0, {}, 0},
        {"1.2.3", std::nullopt, 0, {}, 0},
        {"", std::nullopt, 0, {}, 0},
        {"ab", std::nullopt, 0, {}, 0},
        {"99999999999", std::nullopt, 0, {}, 0},
    };
    for (const WhenCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<When> when = show::parseWhen(c.text);
        ASSERT_EQ(when.has_value(), c.kind.has_value());
        if (!when) continue;
        EXPECT_EQ(when->kind, *c.kind);
        if (*c.kind == When::Kind::Seconds) {
            EXPECT_EQ(when->ns, c.ns);
        }
        if (*c.kind == When::Kind::SongTime) {
            EXPECT_EQ(when->song, c.song);
        }
        if (*c.kind == When::Kind::Scene) {
            EXPECT_EQ(when->scene, c.scene);
        }
    }
    EXPECT_EQ(show::minutesSeconds(215 * S + S / 2), "3:35");
    EXPECT_EQ(show::minutesSeconds(0), "0:00");
}

std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t count, std::uint64_t hash = 0xcbf29ce484222325ull) {
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// A screen as the fixture hashes it: its pixels, then the palette as the PNG holds it.
std::uint64_t screenHash(const std::uint8_t* pixels, const std::uint8_t* dac) {
    std::uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = platform::dacTo8Bit(dac[i]);
    return fnv1a(palette, sizeof palette, fnv1a(pixels, platform::ScreenBytes));
}

// Frame j of the fixture is the screen at retrace j (frame 0: before the first).
std::vector<std::uint64_t> fixtureFrames() {
    std::ifstream in(VARTELIO_SOURCE_DIR "/tests/data/show-output.txt");
    std::vector<std::uint64_t> frames;
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long first = 0, last = 0, hash = 0;
        if (std::sscanf(line.c_str(), "%llu-%llu %llx", &first, &last, &hash) != 3) continue;
        frames.resize(last + 1);
        for (unsigned long long j = first; j <= last; ++j) frames[j] = hash;
    }
    return frames;
}

constexpr sound::SoundSettings Settings{sound::SoundBlaster, 5, 0x220, 5, 1, 44100, sound::ModeStereo | sound::Mode16Bit};

// What one run saw: each retrace's frame index and hash, the scene and song time there, and the
// sound by its index in the song.
struct Seen {
    std::vector<std::uint64_t> index, hash;
    std::vector<int> scene;
    std::vector<sound::SongTime> song;
    std::vector<std::int16_t> samples; // unbroken run: all of them
    std::vector<std::pair<std::uint64_t, std::vector<std::int16_t>>> pulls; // a seek's run: each pull, at its first frame
    bool keepAll = false;
    show::ShowEnding ending{};
    // The run stops once `watch` frames have followed the `seeks`-th jump of the frame index.
    std::uint64_t watch = 0;
    int seeks = 0;
    int jumps = 0;
    std::uint64_t sinceJump = 0;
};

void onRetrace(void* user, const std::uint8_t* pixels, const std::uint8_t* dac) {
    Seen& seen = *static_cast<Seen*>(user);
    const std::uint64_t index = platform::headless::retraceCount();
    const std::uint64_t previous = seen.index.empty() ? 0 : seen.index.back();
    if (index != previous + 1) {
        ++seen.jumps;
        seen.sinceJump = 0;
    }
    if (seen.watch && seen.jumps == seen.seeks && ++seen.sinceJump >= seen.watch) show::stopTimeline();
    seen.index.push_back(index);
    seen.hash.push_back(screenHash(pixels, dac));
    seen.scene.push_back(show::currentScene());
    seen.song.push_back(sound::MusicClock);
}

void onAudio(void* user, const std::uint8_t* frames, std::uint32_t count) {
    Seen& seen = *static_cast<Seen*>(user);
    const auto* samples = reinterpret_cast<const std::int16_t*>(frames);
    if (seen.keepAll) {
        seen.samples.insert(seen.samples.end(), samples, samples + 2 * count);
        return;
    }
    const std::uint64_t first = platform::headless::audioState().framesSinceStart - count;
    seen.pulls.push_back({first, std::vector<std::int16_t>(samples, samples + 2 * count)});
}

struct Scripted {
    std::uint64_t atRetrace;
    platform::PlayerCommand command;
};

platform::PlayerCommand command(platform::Command what, const char* when = "") {
    platform::PlayerCommand c;
    c.what = what;
    std::snprintf(c.when.data(), c.when.size(), "%s", when);
    return c;
}

// The show with the player, the committed module and the capture's settings, commands given at
// their retraces; it stops `watch` frames after the `seeks`-th seek has landed (0: at its end).
Seen runShow(const std::vector<Scripted>& script, std::uint64_t watch, int seeks, bool keepAll,
             const std::optional<When>& start = std::nullopt, bool originalKeys = false,
             bool screenshotsFail = false) {
    Seen seen;
    seen.keepAll = keepAll;
    seen.watch = watch;
    seen.seeks = seeks;
    platform::headless::reset();
    show::resetShow();
    for (const Scripted& s : script) platform::headless::scriptCommand(s.atRetrace, s.command);
    platform::headless::failScreenshots(screenshotsFail);
    platform::headless::setAudioObserver(onAudio, &seen);
    platform::headless::setRetraceObserver(onRetrace, &seen);
    show::PlayerOptions options;
    options.start = start;
    options.originalKeys = originalKeys;
    const show::StartOutcome started =
        show::startUp({.moduleName = VARTELIO_SOURCE_DIR "/vartelio.s3m", .settings = &Settings, .player = &options});
    EXPECT_TRUE(started.started());
    seen.ending = show::playShow();
    show::shutDown();
    platform::headless::setRetraceObserver(nullptr, nullptr);
    platform::headless::setAudioObserver(nullptr, nullptr);
    show::resetShow();
    return seen;
}

class PlayerSeek : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixture = new std::vector<std::uint64_t>(fixtureFrames());
        unbroken = new Seen(runShow({}, 0, 0, true));
    }
    static void TearDownTestSuite() {
        delete fixture;
        delete unbroken;
    }
    // Every retrace seen from the seek's frame on is the fixture's frame of its index, and every
    // sample pulled after it is the unbroken run's sample of its index.
    static void expectUnbrokenFrom(const Seen& seen, std::size_t from) {
        ASSERT_LT(from, seen.index.size());
        for (std::size_t i = from; i < seen.index.size(); ++i) {
            ASSERT_LT(seen.index[i], fixture->size());
            ASSERT_EQ(seen.hash[i], (*fixture)[seen.index[i]]) << "frame " << seen.index[i] << ", seen " << i;
        }
        std::size_t compared = 0;
        for (const auto& [first, samples] : seen.pulls) {
            for (std::size_t s = 0; s < samples.size() && 2 * first + s < unbroken->samples.size(); ++s, ++compared)
                ASSERT_EQ(samples[s], unbroken->samples[2 * first + s]) << "sample frame " << first + s / 2;
        }
        EXPECT_GT(compared, 0u);
    }
    // The retrace index of the first frame the unbroken run shows in `scene`.
    static std::uint64_t sceneStart(int scene) {
        for (std::size_t i = 0; i < unbroken->index.size(); ++i)
            if (unbroken->scene[i] == scene) return unbroken->index[i];
        return 0;
    }
    static std::vector<std::uint64_t>* fixture;
    static Seen* unbroken;
};
std::vector<std::uint64_t>* PlayerSeek::fixture = nullptr;
Seen* PlayerSeek::unbroken = nullptr;

TEST_F(PlayerSeek, AnUntouchedRunIsTheFixture) {
    ASSERT_EQ(unbroken->index.size() + 1, fixture->size());
    for (std::size_t i = 0; i < unbroken->index.size(); ++i) {
        ASSERT_EQ(unbroken->index[i], i + 1);
        ASSERT_EQ(unbroken->hash[i], (*fixture)[i + 1]) << "frame " << i + 1;
    }
    EXPECT_EQ(unbroken->ending.how, show::ShowEnd::LastScene);
}

// Each case: the commands, where the first frame after the last seek must land (a scene's first
// frame, a song time's first frame, a time's frame), and how many frames to watch after it.
struct SeekCase {
    const char* name;
    std::vector<Scripted> script;
    int landScene;              // 0: not a scene start
    std::optional<sound::SongTime> landSong;
    std::uint64_t landNs;       // 0: not a time
    std::uint64_t watchFrames;
};

TEST_F(PlayerSeek, EveryFrameAndSampleAfterASeekAreTheUnbrokenRunsOwn) {
    using platform::Command;
    std::vector<SeekCase> cases = {
        {"forward to a time", {{300, command(Command::SeekTo, "1:23.5")}}, 0, std::nullopt, 83 * S + S / 2, 400},
        {"back to a time", {{9000, command(Command::SeekTo, "20")}}, 0, std::nullopt, 20 * S, 400},
        {"to the last row", {{100, command(Command::SeekTo, "26:63")}}, 0, sound::SongTime{26, 63}, 0, 0},
        {"to a song time", {{100, command(Command::SeekTo, "12:32")}}, 0, sound::SongTime{12, 32}, 0, 300},
        // The second once the first has landed, the third at once after the second has.
        {"repeated", {{200, command(Command::SeekTo, "scene:9")}, {sceneStart(9) + 30, command(Command::SeekTo, "scene:2")},
                      {sceneStart(9) + 30, command(Command::SeekTo, "scene:16")}}, 16, std::nullopt, 0, 300},
        {"Home", {{5000, command(Command::Restart)}}, 1, std::nullopt, 0, 300},
        {"during a pause", {{700, command(Command::PauseToggle)}, {WhilePaused, command(Command::SeekTo, "scene:13")},
                            {WhilePaused, command(Command::PauseToggle)}}, 13, std::nullopt, 0, 300},
        {"from a flash into a flash", {{0, command(Command::SeekTo, "scene:3")}}, 3, std::nullopt, 0, 200},
    };
    // From inside scene 10's entry flash, to scene 3, whose entry is a flash too.
    cases.back().script[0].atRetrace = sceneStart(10) + 1;
    for (int scene = 1; scene <= show::SceneCount; ++scene)
        cases.push_back({"a scene's start", {{1500, command(Command::SeekTo, ("scene:" + std::to_string(scene)).c_str())}},
                         scene, std::nullopt, 0, 120});
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.script.back().command.when.data());
        int seeks = 0;
        for (const Scripted& s : c.script) seeks += s.command.what != Command::PauseToggle;
        const Seen seen = runShow(c.script, c.watchFrames, seeks, false);
        // The first frame after the last seek: the first whose index goes back or jumps on.
        std::size_t first = 0;
        for (std::size_t i = 1; i < seen.index.size(); ++i)
            if (seen.index[i] != seen.index[i - 1] + 1) first = i;
        ASSERT_GT(first, 0u);
        if (c.landScene) {
            EXPECT_EQ(seen.index[first], sceneStart(c.landScene));
            EXPECT_EQ(seen.scene[first], c.landScene);
        }
        if (c.landSong) {
            EXPECT_EQ(seen.song[first], *c.landSong);
        }
        if (c.landNs) {
            EXPECT_GE(platform::retraceStartNs(seen.index[first]), c.landNs);
            EXPECT_LT(platform::retraceStartNs(seen.index[first]), c.landNs + 5 * 14'268'129);
        }
        expectUnbrokenFrom(seen, first);
    }
}

TEST_F(PlayerSeek, APauseHoldsTheShowAndResumesItWhereItStood) {
    using platform::Command;
    const Seen seen = runShow({{2000, command(Command::PauseToggle)}, {WhilePaused, command(Command::VolumeDown)},
                               {WhilePaused, command(Command::PauseToggle)}, {2400, command(Command::Restart)}},
                              1, 1, false);
    ASSERT_GT(seen.index.size(), 2400u);
    // No frame is lost or made twice across the pause, and all are the fixture's.
    for (std::size_t i = 0; i < 2400; ++i) ASSERT_EQ(seen.index[i], i + 1);
    EXPECT_EQ(platform::headless::pausedWaits(), 2u);
    EXPECT_EQ(platform::headless::audioState().volume, 90);
    expectUnbrokenFrom(seen, 0);
}

TEST_F(PlayerSeek, TheOriginalKeysLeaveEveryOtherKeyUnheard) {
    using platform::Command;
    const Seen seen = runShow({{100, command(Command::PauseToggle)}, {101, command(Command::SeekTo, "scene:12")},
                               {102, command(Command::VolumeDown)}, {103, command(Command::NextScene)}},
                              0, 0, false, std::nullopt, true);
    ASSERT_EQ(seen.index.size(), unbroken->index.size());
    EXPECT_EQ(seen.hash, unbroken->hash);
    EXPECT_EQ(platform::headless::pausedWaits(), 0u);
    EXPECT_EQ(platform::headless::audioState().volume, 100);
}

TEST_F(PlayerSeek, ScreenshotsAreNamedByTimeAndSceneAndAFolderThatFailsLeavesTheShowGoingOn) {
    using platform::Command;
    const std::uint64_t at = sceneStart(11) + 10;
    Seen seen = runShow({{at, command(Command::Screenshot)}, {at + 100, command(Command::Restart)}}, 1, 1, false);
    ASSERT_EQ(platform::headless::screenshotsTaken().size(), 1u);
    const std::string name = platform::headless::screenshotsTaken()[0];
    EXPECT_EQ(name.substr(0, 9), "vartelio-");
    EXPECT_EQ(name.substr(name.size() - 8), "-scene11");
    // The time in the name is the show's: about `at` retraces.
    const double seconds = std::stoi(name.substr(9, 2)) * 60 + std::stod(name.substr(12, 5));
    EXPECT_NEAR(seconds, double(at) / platform::RetraceHz, 0.1);

    // A folder that cannot be written: the run goes on as if nothing was asked.
    seen = runShow({{at, command(Command::Screenshot)}}, 0, 0, false, std::nullopt, false, true);
    EXPECT_EQ(platform::headless::screenshotsTaken().size(), 1u);
    EXPECT_EQ(seen.hash, unbroken->hash);
}

// vartelio-capture --from --to: the frames and the sound of that part, as the whole show has them.
TEST_F(PlayerSeek, ACaptureOfAPartIsThatPartOfTheShow) {
    namespace fs = std::filesystem;
    struct Part {
        const char* from;
        const char* to;
        std::uint64_t firstIndex; // the retrace of the first frame
        std::uint64_t frames;
    };
    const Part parts[] = {
        {"scene:5", "scene:6", sceneStart(5), sceneStart(6) - sceneStart(5)},
        {"1:00", "1:01.5", std::uint64_t(std::ceil(60 * platform::RetraceHz)), 0},
        {"12:32", "13:00", 0, 0},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.from);
        const fs::path dir = fs::temp_directory_path() / ("vartelio-part-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        capture::Options options;
        options.modulePath = VARTELIO_SOURCE_DIR "/vartelio.s3m";
        options.outputDir = dir.string();
        options.rate = capture::nativeRate();
        options.sheet = options.mp4 = options.progress = false;
        options.from = show::parseWhen(part.from);
        options.to = show::parseWhen(part.to);
        const capture::Result result = capture::runCapture(options);
        ASSERT_TRUE(result.ok) << result.error;
        std::uint64_t first = 0;
        while (platform::retraceStartNs(first) < result.startNs) ++first;
        ASSERT_EQ(platform::retraceStartNs(first), result.startNs);
        if (part.firstIndex) {
            EXPECT_EQ(first, part.firstIndex);
        }
        if (part.frames) {
            EXPECT_EQ(result.outputFrames, part.frames);
        }
        ASSERT_GT(result.outputFrames, 60u);
        for (std::uint64_t j = 0; j < result.outputFrames; ++j) {
            char name[32];
            std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(j));
            capture::IndexedImage image;
            ASSERT_TRUE(capture::readIndexedPng((dir / "frames" / name).string(), image));
            ASSERT_EQ(fnv1a(image.palette, sizeof image.palette, fnv1a(image.pixels.data(), image.pixels.size())),
                      (*fixture)[first + j]) << "frame " << j;
        }
        std::ifstream wav(dir / "vartelio.wav", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(wav), {}};
        wav.close(); // Windows keeps an open file from being removed
        ASSERT_GT(bytes.size(), 44u);
        const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data() + 44);
        const std::size_t count = (bytes.size() - 44) / 2;
        EXPECT_EQ(count, 2 * result.audioFrames);
        const std::size_t from = 2 * capture::audioFramesAt(result.startNs);
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(samples[i], unbroken->samples[from + i]) << "sample " << i;
        fs::remove_all(dir);
    }
}

TEST_F(PlayerSeek, StartAtAMomentBeforeTheFirstFrame) {
    const Seen seen = runShow({}, 100, 1, false, show::parseWhen("scene:7"));
    ASSERT_FALSE(seen.index.empty());
    EXPECT_EQ(seen.index[0], sceneStart(7));
    expectUnbrokenFrom(seen, 0);
}

} // namespace
