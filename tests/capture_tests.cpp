// The capture tool's pieces: the 4:3 enlargement, PNG files read back through libpng, the WAV
// layout, the command line, and whole runs of the tool on the committed module and on small
// modules from the S3M writer: where each run ends, and what it leaves in its folder.
#include "platform/common/audio_buffer.h"
#include "platform/display.h"
#include "tests/scenes.h"
#include "tests/show_files.h"
#include "tools/capture/arguments.h"
#include "tools/capture/capture.h"
#include "tools/capture/output.h"
#include "tools/capture/picture.h"
#include "tools/capture/sheet.h"
#include "tools/capture/wav.h"
#include "tools/s3m/s3m_writer.h"

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with everything in it when the test ends.
struct ScratchDir {
    fs::path path;
    explicit ScratchDir(const char* name)
        : path(fs::temp_directory_path() / ("vartelio-capture-" + std::string(name) + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A DAC whose entry i is grey level i (0..63), so that index i shows as dacTo8Bit(i).
std::array<std::uint8_t, 768> greyDac() {
    std::array<std::uint8_t, 768> dac{};
    for (int i = 0; i < 256; ++i) dac[std::size_t(i) * 3] = dac[std::size_t(i) * 3 + 1] = dac[std::size_t(i) * 3 + 2] = std::uint8_t(i & 63);
    return dac;
}

struct Read {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Read readPng(const fs::path& path) {
    Read read;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return read;
    image.format = PNG_FORMAT_RGB;
    read.rgb.resize(PNG_IMAGE_SIZE(image));
    read.ok = png_image_finish_read(&image, nullptr, read.rgb.data(), 0, nullptr) != 0;
    read.width = int(image.width);
    read.height = int(image.height);
    return read;
}

TEST(CaptureAspect, RepeatsColumnsAndStretchesRowsLinearly) {
    // Rows 0..4 black, the rest white, and one white pixel in column 5 of row 0.
    std::vector<std::uint8_t> screen(platform::ScreenBytes, 63);
    std::fill(screen.begin(), screen.begin() + 5 * 320, 0);
    screen[5] = 63;
    const auto dac = greyDac();

    for (int scale : {1, 3}) {
        capture::RgbImage out;
        capture::screenToAspect(screen.data(), dac.data(), scale, out);
        ASSERT_EQ(out.width, 320 * scale);
        ASSERT_EQ(out.height, 240 * scale);
        auto at = [&](int x, int y) { return int(out.rgb[(std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * 3]); };
        // The lone pixel fills exactly its scale columns in the top row.
        for (int x = 0; x < 8 * scale; ++x) EXPECT_EQ(at(x, 0), x / scale == 5 ? 255 : 0) << "scale " << scale << " x " << x;
        // Far from the edge the picture is flat, and the last row is the last source row.
        EXPECT_EQ(at(100, 0), 0);
        EXPECT_EQ(at(100, out.height - 1), 255);
        // Each output row is a blend of neighbours: never darker than the row above it.
        for (int y = 1; y < out.height; ++y) EXPECT_GE(at(100, y), at(100, y - 1));
    }

    // At scale 1 output row 6 is centred 0.9167 of the way from source row 4 to row 5.
    capture::RgbImage out;
    capture::screenToAspect(screen.data(), dac.data(), 1, out);
    EXPECT_NEAR(out.rgb[(6 * 320 + 100) * 3], 0.9167 * 255, 1.0);
    EXPECT_NEAR(out.rgb[(5 * 320 + 100) * 3], 0.0833 * 255, 1.0);
}

TEST(CapturePng, IndexedAndRgbFramesReadBackAsTheyWereShown) {
    const ScratchDir scratch("png");
    const fs::path& dir = scratch.path;
    std::vector<std::uint8_t> screen(platform::ScreenBytes);
    for (int i = 0; i < platform::ScreenBytes; ++i) screen[std::size_t(i)] = std::uint8_t((i / 320 + i % 320) % 64);
    const auto dac = greyDac();
    std::uint8_t palette[768];
    capture::dacToPalette(dac.data(), palette);
    capture::RgbImage shown;
    capture::screenToRgb(screen.data(), dac.data(), shown);

    ASSERT_TRUE(capture::writeIndexedPng((dir / "indexed.png").string(), 320, 200, screen.data(), palette, 1));
    ASSERT_TRUE(capture::writeRgbPng((dir / "rgb.png").string(), shown, 6));
    ASSERT_TRUE(capture::writeRgbPng((dir / "plain.png").string(), shown, 2, nullptr, capture::RgbRows::Plain));
    for (const char* name : {"indexed.png", "rgb.png", "plain.png"}) {
        const Read read = readPng(dir / name);
        ASSERT_TRUE(read.ok) << name;
        EXPECT_EQ(read.width, 320);
        EXPECT_EQ(read.height, 200);
        EXPECT_EQ(read.rgb, shown.rgb) << name;
    }
    EXPECT_FALSE(capture::writeRgbPng((dir / "no-such-dir" / "x.png").string(), shown, 1));
}

// Each scene's tile: the first frame at or past its showcase moment, or, when the scene ends
// before that moment comes, its last frame; nothing else of the scene, nor of a scene with its
// tile, is taken. Frame k of a run shows the screen filled with index k through the grey DAC.
TEST(CaptureSheet, EachSceneShowsItsShowcaseFrameOrElseItsLastFrame) {
    const auto dac = greyDac();
    struct Frame {
        int scene;
        sound::SongTime now;
        bool last;
    };
    const sound::SongTime two = show::scenes()[1].showcase, five = show::scenes()[4].showcase;
    const sound::SongTime beforeTwo = two.row ? sound::SongTime{two.position, std::uint16_t(two.row - 1)}
                                              : sound::SongTime{std::uint16_t(two.position - 1), 63};
    const sound::SongTime beforeFive = five.row ? sound::SongTime{five.position, std::uint16_t(five.row - 1)}
                                                : sound::SongTime{std::uint16_t(five.position - 1), 63};
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<std::pair<int, int>> tiles; // scene, the frame it shows
    };
    const sound::SongTime afterTwo{std::uint16_t(two.position + 1), 0};
    const Case cases[] = {
        {"the showcase frame, not the frames before nor the last",
         {{2, beforeTwo, false}, {2, two, false}, {2, afterTwo, false}, {2, afterTwo, true}}, {{2, 1}}},
        {"a scene that ends before its showcase: its last frame",
         {{2, beforeTwo, false}, {2, beforeTwo, false}, {2, beforeTwo, true}, {5, beforeFive, true}}, {{2, 2}, {5, 3}}},
        {"a run stopped before the showcase: the frame in progress",
         {{5, beforeFive, false}, {5, beforeFive, true}}, {{5, 1}}},
        {"frames outside the scenes are no tiles", {{0, beforeTwo, true}, {19, afterTwo, true}}, {}},
    };
    for (const Case& c : cases) {
        capture::SheetPicker picker;
        std::vector<std::uint8_t> screen(platform::ScreenBytes);
        for (std::size_t k = 0; k < c.frames.size(); ++k) {
            std::fill(screen.begin(), screen.end(), std::uint8_t(10 + k));
            const Frame& f = c.frames[k];
            capture::sheetFramePresented(picker, f.scene, f.now, f.last, screen.data(), dac.data());
        }
        ASSERT_EQ(picker.tiles.size(), c.tiles.size()) << c.name;
        for (std::size_t i = 0; i < c.tiles.size(); ++i) {
            const capture::SheetTile& tile = picker.tiles[i];
            const Frame& shown = c.frames[std::size_t(c.tiles[i].second)];
            EXPECT_EQ(tile.scene, c.tiles[i].first) << c.name;
            EXPECT_EQ((sound::SongTime{tile.position, tile.row}), shown.now) << c.name;
            ASSERT_EQ(tile.frame.rgb.size(), std::size_t(platform::ScreenBytes) * 3) << c.name;
            std::vector<std::uint8_t> frame(platform::ScreenBytes, std::uint8_t(10 + c.tiles[i].second));
            capture::RgbImage want;
            capture::screenToRgb(frame.data(), dac.data(), want);
            EXPECT_EQ(tile.frame.rgb, want.rgb) << c.name << ": tile " << i;
        }
    }
}

TEST(CaptureWav, HeaderCarriesTheSizesWrittenAtClose) {
    const ScratchDir scratch("wav");
    const fs::path path = scratch.path / "a.wav";
    capture::WavFile wav;
    ASSERT_TRUE(capture::openWav(wav, path.string(), 44100, 2));
    const std::int16_t samples[] = {1, -1, 0x1234, -0x8000, 32767, 0};
    ASSERT_TRUE(capture::appendWav(wav, samples, 2));
    ASSERT_TRUE(capture::appendWav(wav, samples + 4, 1));
    ASSERT_TRUE(capture::closeWav(wav));

    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 44u + 12u);
    auto u32 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24; };
    auto u16 = [&](std::size_t at) { return unsigned(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u16(20), 1u);       // PCM
    EXPECT_EQ(u16(22), 2u);       // channels
    EXPECT_EQ(u32(24), 44100u);   // rate
    EXPECT_EQ(u32(28), 44100u * 4);
    EXPECT_EQ(u16(32), 4u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(u32(40), 12u);
    EXPECT_EQ(u16(44 + 4), 0x1234u);
    EXPECT_EQ(u16(44 + 6), 0x8000u);
    EXPECT_EQ(u16(44 + 8), 0x7FFFu);
}

TEST(CaptureSchedule, NativeFramesAreTheRetracesAndSixtyHertzFramesTheirOwnTimes) {
    for (std::uint64_t j : {0ull, 1ull, 70ull, 14526ull})
        EXPECT_EQ(capture::outputFrameStartNs(capture::nativeRate(), j), platform::retraceStartNs(j));
    EXPECT_EQ(capture::outputFrameStartNs({60, 1}, 60), 1'000'000'000ull);
    EXPECT_EQ(capture::outputFrameStartNs({30000, 1001}, 30), 1'001'000'000ull);
    EXPECT_EQ(capture::audioFramesAt(1'000'000'000ull), 44100u);
    EXPECT_EQ(capture::audioFramesAt(platform::retraceStartNs(1)), 629u); // 14.268 ms of 44.1 kHz
}

// The whole show with the committed module, at 60 frames a second: as many frames as start
// before the show's end, exactly the audio of that time, and one contact-sheet tile per scene.
TEST(CaptureRun, FramesAndAudioCoverTheSameTimeAndTheSheetEveryScene) {
    const ScratchDir scratch("run");
    const fs::path& dir = scratch.path;
    capture::Options options;
    options.modulePath = (fs::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m").string();
    options.outputDir = dir.string();
    options.mp4 = false;
    options.progress = false;
    const capture::Result result = capture::runCapture(options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.lastScene, testscenes::lastScene());
    EXPECT_EQ(result.endPosition, testscenes::showEnd().position);
    EXPECT_EQ(result.endRow, testscenes::showEnd().row);
    EXPECT_EQ(result.showNs, platform::retraceStartNs(result.retraces + 1));

    // Frame j starts at j / 60 s: the last one starts before the end, the next one would not.
    ASSERT_GT(result.outputFrames, 0u);
    EXPECT_LT(capture::outputFrameStartNs(options.rate, result.outputFrames - 1), result.showNs);
    EXPECT_GE(capture::outputFrameStartNs(options.rate, result.outputFrames), result.showNs);
    std::uint64_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir / "frames")) files += entry.path().extension() == ".png";
    EXPECT_EQ(files, result.outputFrames);

    EXPECT_EQ(result.audioFrames, capture::audioFramesAt(result.showNs));
    EXPECT_EQ(fs::file_size(dir / "vartelio.wav"), 44 + result.audioFrames * 4);

    // Before the first retrace the screen is the mode set's black.
    const Read first = readPng(dir / "frames" / "000000.png");
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(std::all_of(first.rgb.begin(), first.rgb.end(), [](std::uint8_t v) { return v == 0; }));

    // Six tiles of 320 x 200 with their labels to a row, three rows.
    const Read sheet = readPng(dir / "contact-sheet.png");
    ASSERT_TRUE(sheet.ok);
    EXPECT_EQ(sheet.width, 8 + 6 * (320 + 8));
    EXPECT_EQ(sheet.height, 8 + 3 * (200 + 22 + 8));
}

// A module from the S3M writer: `patterns` patterns with a note every fourth row, played in
// `orders`, speed 6 and tempo 125 (120 ms a row, 882 samples a tick at 44.1 kHz).
s3m::Module fixtureSong(int patterns, std::vector<std::uint8_t> orders) {
    s3m::Module m = testfiles::songOf(patterns, std::move(orders));
    for (auto& pattern : m.patterns)
        for (int row = 0; row < s3m::RowsPerPattern; row += 4) pattern.at(row, 0) = {s3m::note(4, row % 12), 1, 64, 0, 0};
    return m;
}

std::string writeModule(const fs::path& path, const s3m::Module& module) {
    testfiles::writeBytes(path, s3m::write(module));
    return path.string();
}

constexpr std::uint64_t SamplesPerRow = 6 * 882;
// The device pulls its first buffer at the mode set, before the song starts; the song then opens
// with its first `speed` ticks silent, one row's length, before row (0, 0).
constexpr std::uint64_t SongStartSample = platform::pullFramesFor(capture::AudioRate) + SamplesPerRow;

capture::Options quietOptions(const fs::path& module, const fs::path& out) {
    capture::Options options;
    options.modulePath = module.string();
    options.outputDir = out.string();
    options.mp4 = false;
    options.progress = false;
    return options;
}

std::uint64_t framesIn(const fs::path& dir) {
    std::uint64_t count = 0;
    std::error_code ignored;
    if (!fs::is_directory(dir / "frames", ignored)) return 0;
    for (const auto& entry : fs::directory_iterator(dir / "frames")) count += entry.path().extension() == ".png";
    return count;
}

// The WAV's header sizes against its length: answers the sample frames it holds, or -1 when the
// header does not count what the file holds.
long long wavFramesChecked(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = testfiles::readBytes(path);
    if (bytes.size() < 44) return -1;
    auto u32 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24; };
    if (u32(4) != bytes.size() - 8 || u32(40) != bytes.size() - 44 || (bytes.size() - 44) % 4 != 0) return -1;
    return (long long)(bytes.size() - 44) / 4;
}

TEST(CaptureArguments, RatesAreThoseAVideoCanHave) {
    struct Case {
        const char* text;
        std::uint64_t numerator, denominator; // 0 / 0: refused
    };
    const capture::FrameRate native = capture::nativeRate();
    const Case cases[] = {
        {"60", 60, 1},           {"29.97", 2997, 100},   {"30000/1001", 30000, 1001}, {"1", 1, 1},
        {"1000", 1000, 1},       {"2000/2", 1000, 1},    {"1000000/1001", 1000000, 1001},
        {"native", native.numerator, native.denominator},
        {"0", 0, 0},             {"0.5", 0, 0},          {"1/1000000", 0, 0},         {"1001", 0, 0},
        {"999999/1000000", 0, 0}, {"1000003/1000001", 0, 0}, {"1/0", 0, 0},           {"-5", 0, 0},
        {" 60", 0, 0},           {"60 ", 0, 0},          {"6e1", 0, 0},               {"60/", 0, 0},
        {"/60", 0, 0},           {"60.", 0, 0},          {"", 0, 0},                  {"18446744073709551617", 0, 0},
    };
    for (const Case& c : cases) {
        capture::FrameRate rate{7, 7};
        const bool accepted = capture::parseRate(c.text, rate);
        EXPECT_EQ(accepted, c.numerator != 0) << '"' << c.text << '"';
        if (accepted) {
            EXPECT_EQ((std::array{rate.numerator, rate.denominator}), (std::array{c.numerator, c.denominator})) << c.text;
        }
    }
}

TEST(CaptureArguments, EachWrongCommandLineIsOneLineNamingWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        const char* says; // empty: accepted
    };
    const Case cases[] = {
        {{"-r"}, "-r needs a value"},
        {{"-r", "1/1000000"}, "-r 1/1000000: not a frame rate from 1 to 1000 a second"},
        {{"--rate=abc"}, "--rate abc: not a frame rate"},
        {{"-s", "0", "-a"}, "-s 0: the scale is a whole number from 1 to 8"},
        {{"-a", "-s", "9"}, "-s 9: the scale"},
        {{"-s", "2"}, "--scale needs --aspect"},
        {{"-s"}, "-s needs a value"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"-x", "song.s3m"}, "unknown option -x"},
        {{"a.s3m", "b.s3m"}, "one module only, not both a.s3m and b.s3m"},
        {{"-o", ""}, "-o: the output folder's name is empty"},
        {{"--output="}, "--output: the output folder's name is empty"},
        {{""}, "the module's name is empty"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--max-seconds", "0"}, "--max-seconds 0: give a number of seconds above 0"},
        {{"--max-seconds", "-3"}, "--max-seconds -3: give a number of seconds above 0"},
        {{"--max-seconds", "1e3"}, "--max-seconds 1e3"},
        // Beyond the bound however it is written, never wrapped round to a small number.
        {{"--max-seconds", "18446744074.000000000"}, "--max-seconds 18446744074.000000000: give a number of seconds"},
        {{"--max-seconds", "999999999999.999999999"}, "--max-seconds 999999999999.999999999: give a number"},
        {{"--max-seconds", "10000000.000000001"}, "--max-seconds 10000000.000000001: give a number of seconds"},
        {{"--max-seconds", "10000000.000000000"}, ""},
        {{"--max-seconds"}, "--max-seconds needs a value"},
        {{"--", "-odd.s3m"}, ""},
        {{"-q", "--", "--help"}, ""},
        {{"-a", "-s", "2", "-r", "native", "--max-seconds=2.5", "--replace", "-o", "out", "x.s3m"}, ""},
        {{"--gentle=no"}, "--gentle takes no value"},
        {{"--from", "scene:3", "--to", "1:40"}, ""},
        {{"--from=12:32", "--to=14:00"}, ""},
        {{"--from", "soon"}, "--from soon: not a moment of the show"},
        {{"--to"}, "--to needs a value"},
        {{"--from", "scene:6", "--to", "scene:6"}, "--to has to come after --from"},
        {{"--from", "1:40", "--to", "83"}, "--to has to come after --from"},
    };
    for (const Case& c : cases) {
        const capture::ParsedArguments parsed = capture::parseArguments(c.arguments);
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        if (*c.says) {
            EXPECT_EQ(parsed.what, capture::Parsed::Refused) << shown;
            EXPECT_EQ(parsed.problem.rfind(c.says, 0), 0u) << shown << ": " << parsed.problem;
            EXPECT_EQ(parsed.problem.find('\n'), std::string::npos) << shown;
        } else {
            EXPECT_EQ(parsed.what, capture::Parsed::Run) << shown << ": " << parsed.problem;
        }
    }
    // What the accepted lines set.
    EXPECT_EQ(capture::parseArguments({"--", "-odd.s3m"}).options.modulePath, "-odd.s3m");
    EXPECT_EQ(capture::parseArguments({"-q", "--", "--help"}).options.modulePath, "--help");
    const capture::Options all =
        capture::parseArguments({"-a", "-s", "2", "-r", "native", "--max-seconds=2.5", "--replace", "-o", "out", "x.s3m"})
            .options;
    EXPECT_TRUE(all.aspect && all.replace && !all.gentle);
    EXPECT_TRUE(capture::parseArguments({"--gentle"}).options.gentle);
    EXPECT_EQ(all.scale, 2);
    EXPECT_EQ(all.maxNs, 2'500'000'000u);
    EXPECT_EQ(all.outputDir, "out");
    EXPECT_EQ(all.modulePath, "x.s3m");
    EXPECT_EQ(capture::parseArguments({"-r", "60", "--help", "-x"}).what, capture::Parsed::Help);
    EXPECT_NE(std::string(capture::UsageText).find("1 to 1000"), std::string::npos);
}

// Where a run ends when the show does not end it: the song comes round to its start, and the
// frames and the WAV hold exactly that one pass; the exit code says the show did not end.
TEST(CaptureRun, ASongThatComesRoundBeforeTheShowsEndEndsThereToTheSample) {
    const ScratchDir scratch("round");
    struct Case {
        const char* name;
        s3m::Module module;
        std::uint64_t rows; // in one pass of the song
    };
    s3m::Module jumpBack = fixtureSong(2, {0, 1});
    jumpBack.patterns[1].at(15, 1) = s3m::jump(0);
    s3m::Module breakEarly = fixtureSong(2, {0, 1});
    breakEarly.patterns[0].at(31, 1) = s3m::breakTo(0);
    const Case cases[] = {
        {"one pattern", fixtureSong(1, {0}), 64},
        {"a jump back to the start from row 15 of the second position", jumpBack, 64 + 16},
        {"a break to the next position at row 31", breakEarly, 32 + 64},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path out = scratch.path / ("out" + std::to_string(n));
        capture::Options options = quietOptions(writeModule(scratch.path / ("song" + std::to_string(n++) + ".s3m"), c.module), out);
        const capture::Result result = capture::runCapture(options);
        EXPECT_EQ(result.ending, capture::Ending::SongLooped) << c.name << ": " << result.error;
        EXPECT_EQ(capture::exitCode(result), 3) << c.name;
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.cameRoundTo, (sound::SongTime{0, 0})) << c.name;
        const std::uint64_t passEnd = SongStartSample + c.rows * SamplesPerRow;
        EXPECT_EQ(result.audioFrames, passEnd) << c.name;
        EXPECT_EQ(wavFramesChecked(out / "vartelio.wav"), (long long)passEnd) << c.name;
        // The frames are those that start before the song's end, every one of them written.
        ASSERT_GT(result.outputFrames, 0u);
        EXPECT_LT(capture::outputFrameStartNs(options.rate, result.outputFrames - 1), capture::audioFrameStartNs(passEnd)) << c.name;
        EXPECT_GE(capture::outputFrameStartNs(options.rate, result.outputFrames), capture::audioFrameStartNs(passEnd)) << c.name;
        EXPECT_EQ(framesIn(out), result.outputFrames) << c.name;
        EXPECT_TRUE(fs::exists(out / "contact-sheet.png")) << c.name;
    }
}

TEST(CaptureRun, MaxSecondsCutsTheFramesAndTheWavAtTheBound) {
    const ScratchDir scratch("max");
    capture::Options options = quietOptions(writeModule(scratch.path / "song.s3m", fixtureSong(1, {0})), scratch.path / "out");
    options.maxNs = 2'500'000'000;
    const capture::Result result = capture::runCapture(options);
    EXPECT_EQ(result.ending, capture::Ending::MaxSeconds) << result.error;
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(capture::exitCode(result), 0);
    EXPECT_EQ(result.showNs, options.maxNs);
    EXPECT_EQ(result.outputFrames, 150u); // 2.5 s at 60 a second
    EXPECT_EQ(framesIn(scratch.path / "out"), 150u);
    EXPECT_EQ(wavFramesChecked(scratch.path / "out" / "vartelio.wav"), 110250); // 2.5 s at 44.1 kHz

    // Asked for and not made, the MP4 takes the exit code: here ffmpeg cannot be found.
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", scratch.path.string().c_str(), 1);
    options.mp4 = true;
    options.replace = true;
    const capture::Result noMp4 = capture::runCapture(options);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(noMp4.ok);
    EXPECT_FALSE(noMp4.mp4Made);
    EXPECT_EQ(capture::exitCode(noMp4), 4);
    EXPECT_NE(noMp4.mp4Note.find("ffmpeg is not installed"), std::string::npos) << noMp4.mp4Note;
}

// A song the player stops in (an order of a pattern the module does not have) leaves the song
// clock where it is for ever: the run ends once longer than any row has passed.
TEST(CaptureRun, ASongThatStopsEndsOnceLongerThanAnyRowHasPassed) {
    const ScratchDir scratch("stopped");
    capture::Options options = quietOptions(writeModule(scratch.path / "song.s3m", fixtureSong(1, {7})), scratch.path / "out");
    options.frames = false;
    const capture::Result result = capture::runCapture(options);
    EXPECT_EQ(result.ending, capture::Ending::SongStopped) << result.error;
    EXPECT_EQ(capture::exitCode(result), 3);
    EXPECT_GE(result.showNs, capture::LongestRowNs);
    EXPECT_LT(result.showNs, capture::LongestRowNs + 1'000'000'000);
    EXPECT_EQ(wavFramesChecked(scratch.path / "out" / "vartelio.wav"), (long long)capture::audioFramesAt(result.showNs));
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(entry.path(), dir).string());
    return names;
}

// A second run into the same folder is refused and changes nothing; with --replace it clears
// every file of the first run, also those it does not write itself, and keeps other files.
TEST(CaptureRun, AFolderHoldsOneRunOnly) {
    const ScratchDir scratch("owner");
    const fs::path out = scratch.path / "out";
    capture::Options options = quietOptions(writeModule(scratch.path / "song.s3m", fixtureSong(1, {0})), out);
    options.maxNs = 1'000'000'000;
    ASSERT_TRUE(capture::runCapture(options).ok);
    testfiles::writeBytes(out / "vartelio.mp4", {1, 2, 3});
    testfiles::writeBytes(out / "notes.txt", {4});
    testfiles::writeBytes(out / "frames" / "cover.png", {5});
    const std::set<std::string> first = namesIn(out);
    ASSERT_EQ(framesIn(out), 61u); // 60 frames and the cover

    options.rate = {30, 1};
    options.audio = false;
    const capture::Result refused = capture::runCapture(options);
    EXPECT_EQ(refused.ending, capture::Ending::NotStarted);
    EXPECT_EQ(capture::exitCode(refused), 1);
    EXPECT_NE(refused.error.find("holds an earlier capture (60 frames in frames/, vartelio.wav, contact-sheet.png, "
                                 "vartelio.mp4): give --replace"),
              std::string::npos)
        << refused.error;
    EXPECT_EQ(namesIn(out), first);

    options.replace = true;
    const capture::Result replaced = capture::runCapture(options);
    ASSERT_TRUE(replaced.ok) << replaced.error;
    EXPECT_EQ(replaced.outputFrames, 30u);
    EXPECT_EQ(framesIn(out), 31u);
    EXPECT_FALSE(fs::exists(out / "vartelio.wav"));
    EXPECT_FALSE(fs::exists(out / "vartelio.mp4"));
    EXPECT_TRUE(fs::exists(out / "notes.txt"));
    EXPECT_TRUE(fs::exists(out / "frames" / "cover.png"));
    EXPECT_TRUE(fs::exists(out / "frames" / "000029.png"));
    EXPECT_FALSE(fs::exists(out / "frames" / "000030.png"));
}

// A frames/ in the output folder that is a link to another folder is refused, with --replace or
// without: nothing is written into that folder or cleared from it, and the link stays.
TEST(CaptureRun, AFramesLinkInTheOutputFolderIsRefusedAndNothingGoesThroughIt) {
    const ScratchDir scratch("link");
    const std::string song = writeModule(scratch.path / "song.s3m", fixtureSong(1, {0}));
    struct Case {
        const char* name;
        bool replace;
        std::vector<std::string> theirs; // the files in the folder the link leads to
    };
    const Case cases[] = {
        {"to the user's own frames, with --replace", true, {"000000.png", "000001.png"}},
        {"to a folder of other files", false, {"notes.txt"}},
        {"to an empty folder", false, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path theirs = scratch.path / ("theirs" + std::to_string(index));
        const fs::path out = scratch.path / ("out" + std::to_string(index++));
        fs::create_directories(theirs);
        fs::create_directories(out);
        for (const std::string& name : c.theirs) testfiles::writeBytes(theirs / name, {7, 7});
        fs::create_directory_symlink(theirs, out / "frames");
        capture::Options options = quietOptions(song, out);
        options.maxNs = 500'000'000;
        options.replace = c.replace;
        const capture::Result result = capture::runCapture(options);
        EXPECT_EQ(result.ending, capture::Ending::NotStarted);
        EXPECT_EQ(capture::exitCode(result), 1);
        EXPECT_NE(result.error.find((out / "frames").string() + " is a link"), std::string::npos) << result.error;
        EXPECT_EQ(namesIn(theirs), std::set<std::string>(c.theirs.begin(), c.theirs.end()));
        for (const std::string& name : c.theirs) EXPECT_EQ(testfiles::readBytes(theirs / name), (std::vector<std::uint8_t>{7, 7}));
        EXPECT_TRUE(fs::is_symlink(out / "frames"));
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1); // the link alone
    }
}

// What cannot be read or written into is refused before anything is written: one line, exit
// code 1, and no file in the output folder.
TEST(CaptureRun, AMissingOrBrokenModuleIsTheCapturesOwnError) {
    const ScratchDir scratch("bad");
    const fs::path& dir = scratch.path;
    std::ofstream(dir / "text.s3m") << std::string(400, 'x');
    testfiles::writeBytes(dir / "empty.s3m", {});
    const std::string song = writeModule(dir / "song.s3m", fixtureSong(1, {0}));
    fs::create_directories(dir / "folder.s3m");
    struct Case {
        std::string module;
        std::string output;
        std::string says;
    };
    const std::string out = (dir / "out").string();
    const Case cases[] = {
        {(dir / "none.s3m").string(), out, "none.s3m: no such module file"},
        {(dir / "text.s3m").string(), out, "text.s3m: not a module the show can play: Invalid module file"},
        {(dir / "empty.s3m").string(), out, "empty.s3m: not a module the show can play: Unexpected end of file"},
        {"/dev/zero", out, "/dev/zero: a device, not a module file"},
        {(dir / "folder.s3m").string(), out, "folder.s3m: a folder, not a module file"},
        {"", out, "the module's name is empty"},
        {song, "", "the output folder's name is empty"},
        {song, (dir / "text.s3m").string(), "text.s3m: not a folder"},
        {song, (dir / "text.s3m" / "out").string(), "cannot make " + (dir / "text.s3m" / "out").string() + ": Not a directory"},
    };
    for (const Case& c : cases) {
        capture::Options options = quietOptions(c.module, c.output);
        const capture::Result result = capture::runCapture(options);
        EXPECT_FALSE(result.ok) << c.says;
        EXPECT_EQ(result.ending, capture::Ending::NotStarted) << c.says;
        EXPECT_EQ(capture::exitCode(result), 1) << c.says;
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
        EXPECT_FALSE(fs::exists(dir / "out")) << c.says;
    }
}

TEST(CaptureOutput, FrameNamesAreSixDigitsOrMoreThenPng) {
    for (const char* name : {"000000.png", "123456.png", "1234567.png"}) EXPECT_TRUE(capture::isFrameName(name)) << name;
    for (const char* name : {"00000.png", "cover.png", "000000.PNG", "000000.png.part", "00000a.png", ".png"})
        EXPECT_FALSE(capture::isFrameName(name)) << name;
}

} // namespace
