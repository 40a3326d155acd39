// The capture tool's pieces: the 4:3 enlargement, PNG files read back through libpng, the WAV
// layout, and whole runs of the tool on the committed module.
#include "platform/display.h"
#include "tools/capture/capture.h"
#include "tools/capture/picture.h"
#include "tools/capture/wav.h"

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
    if (!png_image_begin_read_from_file(&image, path.c_str())) return read;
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
    for (const char* name : {"indexed.png", "rgb.png"}) {
        const Read read = readPng(dir / name);
        ASSERT_TRUE(read.ok) << name;
        EXPECT_EQ(read.width, 320);
        EXPECT_EQ(read.height, 200);
        EXPECT_EQ(read.rgb, shown.rgb) << name;
    }
    EXPECT_FALSE(capture::writeRgbPng((dir / "no-such-dir" / "x.png").string(), shown, 1));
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
    EXPECT_EQ(result.lastScene, 18);
    EXPECT_EQ(result.endPosition, 26);
    EXPECT_EQ(result.endRow, 63);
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

TEST(CaptureRun, AMissingOrBrokenModuleIsTheCapturesOwnError) {
    const ScratchDir scratch("bad");
    const fs::path& dir = scratch.path;
    capture::Options options;
    options.outputDir = (dir / "out").string();
    options.progress = false;
    options.modulePath = (dir / "none.s3m").string();
    capture::Result result = capture::runCapture(options);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("no such module file"), std::string::npos) << result.error;

    std::ofstream(dir / "text.s3m") << std::string(400, 'x');
    options.modulePath = (dir / "text.s3m").string();
    result = capture::runCapture(options);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("Invalid module file"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(dir / "out" / "vartelio.wav"));
}

} // namespace
