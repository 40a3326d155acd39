// Replays the fuzz seed corpus and every input that once crashed a fuzz target, so the normal
// test run (and its sanitizer build) keeps them fixed.
#include "fuzz/targets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Runs stored input files through the fuzz entry points as part of a normal test process. A table
// row's name selects the directories to search, its function receives the bytes of the files found
// there, and 0 is the expected result.
struct Target {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};

constexpr Target Targets[] = {
    {"pcx", fuzz::pcx},
    {"s3m", fuzz::s3m},
    {"config", fuzz::config},
    {"keys", fuzz::keys},
    {"drawing", fuzz::drawing},
};

std::vector<std::filesystem::path> inputsOf(const char* name) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = std::filesystem::path(VARTELIO_SOURCE_DIR) / "fuzz";
    for (const char* kind : {"corpus", "regressions"}) {
        const auto dir = root / kind / name;
        // A name may have only one of the two directories, and iterating over a missing one would
        // throw.
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    return files;
}

TEST(FuzzRegressions, EveryKeptInputRunsCleanly) {
    for (const Target& target : Targets) {
        const auto files = inputsOf(target.name);
        // Without this check a wrong source path would leave the loop below empty and the test
        // green.
        EXPECT_FALSE(files.empty()) << target.name << " has no seed inputs";
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            // The headless platform is shared state, so resetting it here keeps one input's
            // outcome independent of the files run before it.
            platform::headless::reset();
            EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0) << file;
        }
    }
}

} // namespace
