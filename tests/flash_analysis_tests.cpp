// The flash analyser: screens made up here, one per retrace, against the WCAG rules it counts by
// (how far the luminance must move, the darker end below 0.80, a quarter of the screen, red), and
// the whole show in virtual time: the default show goes over three flashes a second in the two
// places it is known to, the gentle one nowhere, with the same pictures at the same retraces.
#include "platform/display.h"
#include "tools/flashes/analysis.h"
#include "tools/flashes/show_run.h"
#include "show_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{63, 63, 63};

// Colour 1 covers the first `share` of the screen's pixels, colour 0 the rest (black).
struct Strobe {
    const char* what;
    double share;
    Rgb from;
    Rgb to;
    int halfPeriod; // retraces between changes of colour 1 from `from` to `to` and back
    int changes;    // in all, after which it stays
    double flashes; // the most in one second
    double red;
    bool over;
};

flashes::Report analyse(const Strobe& s) {
    std::vector<std::uint8_t> screen(platform::ScreenBytes, 0);
    std::fill(screen.begin(), screen.begin() + std::ptrdiff_t(std::lround(s.share * platform::ScreenBytes)), 1);
    std::array<std::uint8_t, 768> dac{};
    flashes::Analysis* analysis = flashes::startAnalysis();
    const int retraces = (s.changes + 2) * s.halfPeriod;
    for (int k = 0; k < retraces; ++k) {
        const int change = std::min(k / s.halfPeriod, s.changes);
        const Rgb& colour = change % 2 == 0 ? s.from : s.to;
        std::copy(colour.begin(), colour.end(), dac.begin() + 3);
        flashes::addScreen(analysis, screen.data(), dac.data(), {platform::retraceStartNs(std::uint64_t(k)), 1, {0, 0}});
    }
    return flashes::finishAnalysis(analysis);
}

TEST(FlashAnalysis, CountsByTheGeneralAndRedFlashRules) {
    const Strobe cases[] = {
        // 17.5 changes a second: the strobe of the show's worst moment.
        {"full-screen strobe every two retraces", 1.0, Black, White, 2, 12, 6, 0, true},
        {"four flashes in a second", 1.0, Black, White, 8, 8, 4, 0, true},
        {"three flashes in a second", 1.0, Black, White, 9, 6, 3, 0, false},
        {"three and a half", 1.0, Black, White, 9, 7, 3.5, 0, true},
        {"a quarter of the screen", 0.25, Black, White, 4, 10, 5, 0, true},
        {"just under a quarter", 0.249, Black, White, 4, 10, 0, 0, false},
        // Luminance 0.80 to 1.0: the darker end is not below 0.80.
        {"bright to white", 1.0, Rgb{58, 58, 58}, White, 4, 10, 0, 0, false},
        // Luminance 0.72 to 0.80: darker below 0.80 and a step of 0.08 only.
        {"a small step", 1.0, Rgb{55, 55, 55}, Rgb{58, 58, 58}, 4, 10, 0, 0, false},
        // Luminance 0.70 to 0.80: a step of 10% exactly.
        {"a step of ten percent", 1.0, Rgb{54, 54, 54}, Rgb{58, 58, 58}, 4, 10, 5, 0, true},
        {"saturated red on black", 1.0, Black, Rgb{63, 0, 0}, 4, 10, 5, 5, true},
        // Red, but not saturated: a pink has R / (R + G + B) well under 0.8.
        {"pink on black", 1.0, Black, Rgb{63, 40, 40}, 4, 10, 5, 0, true},
        // A change every 36 retraces (0.51 s) for nine seconds: the count is per second, not per run.
        {"one flash a second for nine seconds", 1.0, Black, White, 36, 18, 1, 0, false},
    };
    for (const Strobe& s : cases) {
        SCOPED_TRACE(s.what);
        const flashes::Report report = analyse(s);
        EXPECT_EQ(report.mostFlashes, s.flashes);
        EXPECT_EQ(report.mostRed, s.red);
        EXPECT_EQ(!report.over.empty(), s.over);
    }
}

TEST(FlashAnalysis, ASlowFadeUpAndDownIsOneFlash) {
    std::vector<std::uint8_t> screen(platform::ScreenBytes, 1);
    std::array<std::uint8_t, 768> dac{};
    flashes::Analysis* analysis = flashes::startAnalysis();
    // Up one level every four retraces and down again: 7 s in all, a change at each turn.
    for (int k = 0; k < 504; ++k) {
        const int level = k < 252 ? k / 4 : 125 - k / 4;
        dac[3] = dac[4] = dac[5] = std::uint8_t(level);
        flashes::addScreen(analysis, screen.data(), dac.data(), {platform::retraceStartNs(std::uint64_t(k)), 1, {0, 0}});
    }
    const flashes::Report report = flashes::finishAnalysis(analysis);
    EXPECT_EQ(report.mostFlashes, 0.5);
    EXPECT_LT(report.widestSwing, 0.05);
}

// Every screen of a run: a hash of what it shows in video memory, for the pictures.
void hashScreen(void* user, const std::uint8_t* videoMemory, const std::uint8_t*) {
    const std::string_view pixels(reinterpret_cast<const char*>(videoMemory), platform::ScreenBytes);
    static_cast<std::vector<std::size_t>*>(user)->push_back(std::hash<std::string_view>{}(pixels));
}

flashes::Report analyseShow(bool gentle, std::vector<std::size_t>* pictures = nullptr) {
    flashes::ShowRun run;
    run.modulePath = VARTELIO_SOURCE_DIR "/vartelio.s3m";
    run.gentle = gentle;
    if (pictures) {
        run.everyScreen = hashScreen;
        run.user = pictures;
    }
    flashes::Report report;
    std::string error;
    EXPECT_TRUE(flashes::analyseShow(run, report, error)) << error;
    return report;
}

TEST(ShowFlashes, TheDefaultShowGoesOverThreeAtTheStrobeIntoSceneTenAndTheBreakOfSceneFifteen) {
    const flashes::Report report = analyseShow(false);
    ASSERT_EQ(report.over.size(), 2u) << flashes::describe(report);
    const flashes::Place& strobe = report.over[0];
    EXPECT_EQ(strobe.from.scene, 9);
    EXPECT_EQ(strobe.from.song, (sound::SongTime{3, 60}));
    EXPECT_EQ(strobe.to.scene, 10);
    EXPECT_EQ(strobe.to.song.position, 4);
    EXPECT_EQ(strobe.flashes, 4);
    EXPECT_NEAR(double(strobe.from.ns) / 1e9, 38.0, 0.1);
    const flashes::Place& breaks = report.over[1];
    EXPECT_EQ(breaks.from.scene, 15);
    EXPECT_EQ(breaks.to.scene, 15);
    EXPECT_EQ(breaks.from.song.position, 17);
    EXPECT_EQ(breaks.to.song.position, 17);
    EXPECT_EQ(breaks.flashes, 3.5);
    EXPECT_EQ(report.mostFlashes, 4);
    EXPECT_EQ(report.mostRed, 0);
    EXPECT_EQ(report.widestSwing, 1.0);
}

TEST(ShowFlashes, TheGentleShowStaysWithinThreeWithThePicturesOfTheDefaultOneAtTheSameRetraces) {
    std::vector<std::size_t> gentlePictures, defaultPictures;
    const flashes::Report report = analyseShow(true, &gentlePictures);
    EXPECT_TRUE(report.over.empty()) << flashes::describe(report);
    EXPECT_LE(report.mostFlashes, 3);
    EXPECT_EQ(report.mostRed, 0);
    // No flash swings the screen to white; the widest change left is a picture's own coming in.
    EXPECT_LT(report.widestSwing, 0.8);

    analyseShow(false, &defaultPictures);
    ASSERT_EQ(gentlePictures.size(), defaultPictures.size());
    for (std::size_t k = 0; k < defaultPictures.size(); ++k)
        ASSERT_EQ(gentlePictures[k], defaultPictures[k]) << "retrace " << k;
}

} // namespace

namespace {

// What is not a module is refused before anything is read: a folder, a link that loops, a FIFO
// (whose open would wait for a writer) and a device with no end.
TEST(ShowFlashes, WhatIsNoRegularFileIsRefusedBeforeAnyRead) {
    const std::filesystem::path folder = testfiles::enterFreshFolder();
    std::vector<std::string> paths;
    std::filesystem::create_directory(folder / "folder.s3m");
    paths.push_back((folder / "folder.s3m").string());
    std::error_code linked;
    std::filesystem::create_symlink(folder / "loop.s3m", folder / "loop.s3m", linked);
    if (!linked) paths.push_back((folder / "loop.s3m").string()); // a host may refuse links
#ifndef _WIN32
    ASSERT_EQ(mkfifo((folder / "fifo.s3m").c_str(), 0600), 0);
    paths.push_back((folder / "fifo.s3m").string());
    paths.push_back("/dev/zero");
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        flashes::ShowRun run;
        run.modulePath = path;
        flashes::Report report;
        std::string error;
        EXPECT_FALSE(flashes::analyseShow(run, report, error));
        EXPECT_EQ(error.rfind(path + ": cannot be read", 0), 0u) << error;
    }
}

// A song that never reaches the show's end is measured up to where it comes round to its start,
// and said to be so.
TEST(ShowFlashes, ASongThatComesRoundBeforeTheShowsEndEndsThere) {
    testfiles::enterFreshFolder();
    testfiles::writeShowFiles();
    flashes::ShowRun run;
    run.modulePath = "vartelio.s3m";
    flashes::Report report;
    std::string error;
    flashes::RunEnd end = flashes::RunEnd::ShowEnded;
    ASSERT_TRUE(flashes::analyseShow(run, report, error, &end)) << error;
    EXPECT_EQ(end, flashes::RunEnd::SongCameRound);
    // Two patterns of 64 rows at speed 6, tempo 125: 15.36 s, and the run ends within a second of it.
    EXPECT_GT(report.screens, 15u * 70u);
    EXPECT_LT(report.screens, 17u * 70u);
}

} // namespace
