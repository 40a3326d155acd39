// What a save leaves in the folder, on every host and each way the host has of saving (Linux's
// file with no name until it is published and room reserved ahead, and the portable way every
// POSIX host takes; Windows has one): the name holding the new bytes whole, or, after a failure,
// the folder exactly as it was, with no file of the save's own.
#include "sound_fixture.h"

#include "platform/host_files.h"
#include "platform/host_files_testing.h"
#include "sound/errors.h"
#include "sound/files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes Six = {1, 2, 3, 4, 5, 6};
const Bytes Fourteen = {3, 0, 5, 0, 0x20, 2, 5, 0, 1, 0, 0x44, 0xAC, 10, 0};

// Every entry of the current folder in name order, with the bytes of each file.
std::string folderNow() {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(".")) {
        std::string each = entry.path().filename().string();
        if (entry.is_regular_file()) {
            each += ":";
            for (const std::uint8_t b : testfiles::readBytes(entry.path())) each += std::to_string(b) + ".";
        }
        entries.push_back(each + " ");
    }
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& each : entries) out += each;
    return out;
}

std::uint16_t save(const char* name, const Bytes& bytes, void (*beforeClose)()) {
    sound::SoundFile* file = nullptr;
    if (const std::uint16_t code = sound::openFileForWriting(name, file)) return code;
    if (const std::uint16_t code = sound::writeFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
        sound::discardFile(file);
        return code;
    }
    if (beforeClose) beforeClose();
    return sound::closeFile(file);
}

// The parameter: only the portable way (true), or the host's faster steps where it has them.
class SaveTest : public SoundTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (!GetParam() && !platform::hostHasFasterFileSteps()) GTEST_SKIP() << "this host has one way of saving";
        SoundTest::SetUp();
        platform::useOnlyPortableFileSteps(GetParam());
    }
    void TearDown() override {
        platform::useOnlyPortableFileSteps(false);
        SoundTest::TearDown();
    }
};

TEST_P(SaveTest, ReachesTheNameOnlyWhole) {
    const std::string Saved = "3.0.5.0.32.2.5.0.1.0.68.172.10.0. ";
    struct Case {
        const char* name;
        void (*place)();
        int hostError; // the write fails with it, 0 for none
        void (*beforeClose)();
        std::uint16_t code;
        std::string after;
    };
    const Case cases[] = {
        {"a new file", [] {}, 0, nullptr, sound::ErrorNone, "MIDAS.CFG:" + Saved},
        {"over an older file, in small letters", [] { testfiles::writeBytes("midas.cfg", Six); }, 0, nullptr,
         sound::ErrorNone, "midas.cfg:" + Saved},
        {"over a longer file", [] { testfiles::writeBytes("MIDAS.CFG", Bytes(100, 7)); }, 0, nullptr, sound::ErrorNone,
         "MIDAS.CFG:" + Saved},
        {"a full disk, no file before", [] {}, ENOSPC, nullptr, sound::ErrorDiskFull, ""},
        {"a full disk, a file before", [] { testfiles::writeBytes("MIDAS.CFG", Six); }, ENOSPC, nullptr,
         sound::ErrorDiskFull, "MIDAS.CFG:1.2.3.4.5.6. "},
        {"a file too large for the file system", [] {}, EFBIG, nullptr, sound::ErrorDiskFull, ""},
        {"an input/output error, a file before", [] { testfiles::writeBytes("MIDAS.CFG", Six); }, EIO, nullptr,
         sound::ErrorInvalidFileHandle, "MIDAS.CFG:1.2.3.4.5.6. "},
        {"a folder of that name", [] { fs::create_directory("MIDAS.CFG"); }, 0, nullptr, sound::ErrorUnableToWrite,
         "MIDAS.CFG "},
        {"a file made under the name while the new one was written", [] {}, 0,
         [] { testfiles::writeBytes("MIDAS.CFG", Six); }, sound::ErrorNone, "MIDAS.CFG:" + Saved},
        {"a folder made under the name while the new file was written", [] {}, 0,
         [] { fs::create_directory("MIDAS.CFG"); }, sound::ErrorUnableToWrite, "MIDAS.CFG "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        c.place();
        if (c.hostError) platform::failNextHostWrite(c.hostError);
        EXPECT_EQ(save("MIDAS.CFG", Fourteen, c.beforeClose), c.code);
        EXPECT_EQ(folderNow(), c.after);
    }
}

// Two saves open at once, as two setups in one folder: both succeed in either order of their
// closes, and the file left is the whole answer of the one that closed last.
TEST_P(SaveTest, OfTwoThatMeetTheLastToCloseStays) {
    const Bytes answers[2] = {Fourteen, Bytes(14, 9)};
    for (const int first : {0, 1}) {
        SCOPED_TRACE(first);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        sound::SoundFile* files[2] = {};
        for (const int i : {0, 1}) {
            ASSERT_EQ(sound::openFileForWriting("MIDAS.CFG", files[i]), sound::ErrorNone);
            ASSERT_EQ(sound::writeFile(files[i], answers[i].data(), 14), sound::ErrorNone);
        }
        EXPECT_EQ(sound::closeFile(files[first]), sound::ErrorNone);
        EXPECT_EQ(sound::closeFile(files[1 - first]), sound::ErrorNone);
        EXPECT_EQ(testfiles::readBytes("MIDAS.CFG"), answers[1 - first]);
        EXPECT_EQ(folderNow().find(' '), folderNow().size() - 1); // one entry
    }
}

// A save given up leaves the folder as it was; a large save, written out in parts on its way,
// reaches the name whole.
TEST_P(SaveTest, GivenUpLeavesNothingAndALargeOneArrivesWhole) {
    testfiles::writeBytes("MIDAS.CFG", Six);
    sound::SoundFile* file = nullptr;
    ASSERT_EQ(sound::openFileForWriting("MIDAS.CFG", file), sound::ErrorNone);
    ASSERT_EQ(sound::writeFile(file, Fourteen.data(), 14), sound::ErrorNone);
    sound::discardFile(file);
    EXPECT_EQ(folderNow(), "MIDAS.CFG:1.2.3.4.5.6. ");

    Bytes large(5000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(sound::openFileForWriting("MIDAS.CFG", file), sound::ErrorNone);
    for (std::size_t at = 0; at < large.size(); at += 1000)
        ASSERT_EQ(sound::writeFile(file, large.data() + at, 1000), sound::ErrorNone);
    ASSERT_EQ(sound::closeFile(file), sound::ErrorNone);
    EXPECT_EQ(testfiles::readBytes("MIDAS.CFG"), large);
    EXPECT_EQ(folderNow().find(' '), folderNow().size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Portable" : "Faster"; });

} // namespace
