// The whole show as one fixture: every frame of a native-rate capture of the committed module and
// the capture's WAV, each reduced to a hash and compared with tests/data/show-output.txt. A change
// that means to keep the show's behaviour keeps every line; one that means to change it says so
// and writes the file anew (the test prints where it put the new one).
#include "tools/capture/capture.h"
#include "tools/capture/picture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* FixturePath = VARTELIO_SOURCE_DIR "/tests/data/show-output.txt";

std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t count, std::uint64_t hash = 0xcbf29ce484222325ull) {
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// One frame as it looks: its pixels and the palette they are shown through. Read from the indexed
// PNG, so the figure does not depend on how zlib packed the file.
std::uint64_t frameHash(const fs::path& png) {
    capture::IndexedImage image;
    if (!capture::readIndexedPng(png.string(), image)) return 0;
    const std::uint64_t hash = fnv1a(image.pixels.data(), image.pixels.size());
    return fnv1a(image.palette, sizeof image.palette, hash);
}

// The capture's output as fixture lines: the WAV, then runs of consecutive frames that look alike.
std::string describeCapture(const fs::path& dir, std::uint64_t frames) {
    std::ostringstream out;
    out << "# vartelio-capture -r native of vartelio.s3m: FNV-1a 64 of the WAV file, and of each frame's\n"
           "# pixels and palette, runs of equal frames as first-last.\n";
    std::ifstream wav(dir / "vartelio.wav", std::ios::binary);
    const std::vector<std::uint8_t> wavBytes{std::istreambuf_iterator<char>(wav), {}};
    out << "wav " << wavBytes.size() << " " << hex(fnv1a(wavBytes.data(), wavBytes.size())) << "\n";
    out << "frames " << frames << "\n";
    std::uint64_t runStart = 0;
    std::uint64_t runHash = 0;
    for (std::uint64_t j = 0; j <= frames; ++j) {
        std::uint64_t hash = 0;
        if (j < frames) {
            char name[32];
            std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(j));
            hash = frameHash(dir / "frames" / name);
        }
        if (j > 0 && (j == frames || hash != runHash)) out << runStart << "-" << (j - 1) << " " << hex(runHash) << "\n";
        if (j == 0 || hash != runHash) {
            runStart = j;
            runHash = hash;
        }
    }
    return out.str();
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ShowOutput, EveryNativeFrameAndTheWavMatchTheFixture) {
    const fs::path dir = fs::temp_directory_path() / ("vartelio-show-output-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    capture::Options options;
    options.modulePath = VARTELIO_SOURCE_DIR "/vartelio.s3m";
    options.outputDir = dir.string();
    options.rate = capture::nativeRate();
    options.sheet = false;
    options.mp4 = false;
    options.progress = false;
    const capture::Result result = capture::runCapture(options);
    ASSERT_TRUE(result.ok) << result.error;

    const std::string actual = describeCapture(dir, result.outputFrames);
    fs::remove_all(dir);
    const std::string expected = readText(FixturePath);
    if (actual != expected) {
        const fs::path written = fs::path(VARTELIO_BINARY_DIR) / "show-output.txt";
        std::ofstream(written) << actual;
        // The first line that differs says where the show changed.
        std::istringstream a(actual), e(expected);
        std::string lineA, lineE;
        int line = 1;
        while (std::getline(a, lineA) && std::getline(e, lineE) && lineA == lineE) ++line;
        FAIL() << "the show's output differs from " << FixturePath << " from line " << line << ": expected \"" << lineE
               << "\", got \"" << lineA << "\"; the new description is in " << written
               << " (copy it over the fixture only when the change is meant)";
    }
}

} // namespace
