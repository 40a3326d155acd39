// MIDAS.CFG: the byte layout, the codes of the file layer, names found whatever their case, and
// how a load that fails part-way leaves SoundConfig (each failing load in a child process).
#include "sound_fixture.h"

#include "sound/files.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using sound::SoundConfig;
namespace fs = std::filesystem;

const std::vector<std::uint8_t> Example = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05,
                                           0x00, 0x01, 0x00, 0x44, 0xAC, 0x0A, 0x00};

using ConfigTest = SoundTest;

TEST_F(ConfigTest, SavesTheExampleBytesAndLoadsThemUnderTheOtherSpelling) {
    SoundConfig = {3, 5, 0x220, 5, 1, 44100, 10};
    sound::saveSoundConfig("MIDAS.CFG");
    EXPECT_EQ(testfiles::readBytes("MIDAS.CFG"), Example);

    sound::setSoundDefaults();
    sound::loadSoundConfig("midas.cfg");
    EXPECT_EQ(SoundConfig.deviceNumber, 3);
    EXPECT_EQ(SoundConfig.cardType, 5);
    EXPECT_EQ(SoundConfig.port, 0x220);
    EXPECT_EQ(SoundConfig.irq, 5);
    EXPECT_EQ(SoundConfig.dma, 1);
    EXPECT_EQ(SoundConfig.mixingRate, 44100);
    EXPECT_EQ(SoundConfig.outputMode, 10);
}

TEST_F(ConfigTest, DefaultsAndTheZeroedStart) {
    EXPECT_EQ(SoundConfig.deviceNumber, 0);
    EXPECT_EQ(SoundConfig.mixingRate, 0);
    sound::setSoundDefaults();
    EXPECT_EQ(SoundConfig.deviceNumber, -1);
    EXPECT_EQ(SoundConfig.cardType, -1);
    EXPECT_EQ(SoundConfig.port, 0xFFFF);
    EXPECT_EQ(SoundConfig.irq, 0xFFFF);
    EXPECT_EQ(SoundConfig.dma, 0xFFFF);
    EXPECT_EQ(SoundConfig.mixingRate, 44100);
    EXPECT_EQ(SoundConfig.outputMode, 0);
    EXPECT_FALSE(sound::SoundKitSettings.avoidEms);
    EXPECT_TRUE(sound::SoundKitSettings.useVirtualDma);
    EXPECT_EQ(sound::SoundKitSettings.presetChannels, 0);
    EXPECT_EQ(sound::SoundKitSettings.amplification, -1);
}

TEST_F(ConfigTest, NamesAreFoundWhateverTheirCase) {
    testfiles::writeBytes("Midas.Cfg", Example);
    std::uint16_t exists = 9;
    EXPECT_EQ(sound::fileExists("MIDAS.CFG", exists), 0);
    EXPECT_EQ(exists, 1);
    sound::setSoundDefaults();
    sound::loadSoundConfig("midas.cfg");
    EXPECT_EQ(SoundConfig.mixingRate, 44100);

    // The save goes into the file that is there, not into a second one.
    SoundConfig.mixingRate = 22050;
    sound::saveSoundConfig("MIDAS.CFG");
    EXPECT_EQ(testfiles::readBytes("Midas.Cfg")[10], 0x22);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(ConfigTest, ANewFileIsCreatedUnderTheNameGiven) {
    SoundConfig = {4, 1, 0, 0, 0, 0, 0};
    sound::saveSoundConfig("MIDAS.CFG");
    EXPECT_TRUE(fs::is_regular_file("MIDAS.CFG"));
    EXPECT_EQ(testfiles::readBytes("MIDAS.CFG"), testfiles::configBytes(4, 1, 0, 0, 0, 0, 0));
}

TEST_F(ConfigTest, OnlyTheFirst14BytesAreReadAndASaveKeepsTheTail) {
    std::vector<std::uint8_t> longer = Example;
    for (int i = 0; i < 6; ++i) longer.push_back(std::uint8_t(0xE0 + i));
    testfiles::writeBytes("MIDAS.CFG", longer);
    sound::setSoundDefaults();
    sound::loadSoundConfig("midas.cfg");
    EXPECT_EQ(SoundConfig.outputMode, 10);

    SoundConfig.deviceNumber = 1;
    sound::saveSoundConfig("MIDAS.CFG");
    std::vector<std::uint8_t> expected = longer;
    expected[0] = 1;
    EXPECT_EQ(testfiles::readBytes("MIDAS.CFG"), expected);
}

TEST_F(ConfigTest, ExistenceTestCountsWhatCannotBeOpenedAsAbsent) {
    std::uint16_t exists = 9;
    EXPECT_EQ(sound::fileExists("MIDAS.CFG", exists), 0);
    EXPECT_EQ(exists, 0);
    fs::create_directory("MIDAS.CFG");
    EXPECT_EQ(sound::fileExists("MIDAS.CFG", exists), 0);
    EXPECT_EQ(exists, 0);
    fs::remove("MIDAS.CFG");
    fs::create_symlink("nowhere", "midas.cfg");
    EXPECT_EQ(sound::fileExists("MIDAS.CFG", exists), 0);
    EXPECT_EQ(exists, 0);
}

// Printed at a failing child's exit: the seven settings as they stood, and the console.
void reportConfig() {
    std::fprintf(stderr, "[%d %d %X %X %X %u %X|%s]\n", SoundConfig.deviceNumber, SoundConfig.cardType,
                 SoundConfig.port, SoundConfig.irq, SoundConfig.dma, SoundConfig.mixingRate, SoundConfig.outputMode,
                 platform::headless::consoleTranscript().c_str());
}

void childStart() {
    platform::headless::reset();
    std::atexit(reportConfig);
    sound::setSoundDefaults();
    SoundConfig.outputMode = 0x7777; // shows whether the seventh word was read
}

using ConfigExitTest = SoundTest;

TEST_F(ConfigExitTest, ThirteenByteFileLoadsSixSettingsThenEndsOn29) {
    EXPECT_EXIT(
        {
            testfiles::writeBytes("MIDAS.CFG", std::vector<std::uint8_t>(Example.begin(), Example.end() - 1));
            childStart();
            sound::loadSoundConfig("midas.cfg");
        },
        ::testing::ExitedWithCode(0), "\\[3 5 220 5 1 44100 7777\\|<clear>MIDAS Error: Unexpected end of file\n\\]");
}

TEST_F(ConfigExitTest, UnreadableFileEndsOn23) {
    EXPECT_EXIT(
        {
            fs::create_directory("midas.cfg");
            childStart();
            sound::loadSoundConfig("midas.cfg");
        },
        ::testing::ExitedWithCode(0), "\\|<clear>MIDAS Error: File does not exist\n\\]");
}

TEST_F(ConfigExitTest, SaveIntoAFileThatCannotBeWrittenEndsOn31) {
    EXPECT_EXIT(
        {
            fs::create_directory("MIDAS.CFG");
            childStart();
            sound::saveSoundConfig("MIDAS.CFG");
        },
        ::testing::ExitedWithCode(0), "\\|<clear>MIDAS Error: Unable to write file\n\\]");
}

TEST_F(ConfigExitTest, WriteErrorEndsOn24) {
    EXPECT_EXIT(
        {
            fs::create_symlink("/dev/full", "MIDAS.CFG");
            childStart();
            sound::saveSoundConfig("MIDAS.CFG");
        },
        ::testing::ExitedWithCode(0), "\\|<clear>MIDAS Error: Invalid file handle\n\\]");
}

TEST_F(ConfigExitTest, NoHeapForTheFilesStateEndsOn2) {
    for (bool save : {false, true}) {
        EXPECT_EXIT(
            {
                testfiles::writeBytes("MIDAS.CFG", Example);
                childStart();
                sound::failNextFileStateAllocation();
                if (save) sound::saveSoundConfig("MIDAS.CFG");
                else sound::loadSoundConfig("midas.cfg");
            },
            ::testing::ExitedWithCode(0), "\\|<clear>MIDAS Error: Out of conventional memory\n\\]")
            << save;
    }
}

TEST_F(ConfigTest, FirstFiveWordsFFFFhLetTheKitFindEverything) {
    testfiles::writeShowFiles(3);
    testfiles::writeBytes("MIDAS.CFG", testfiles::configBytes(-1, -1, 0xFFFF, 0xFFFF, 0xFFFF, 44100, 10));
    sound::startMusic();
    EXPECT_EQ(SoundConfig.deviceNumber, 3);
    EXPECT_EQ(sound::SoundDeviceTable[3].port, 0x220);
    EXPECT_EQ(sound::SoundDeviceTable[3].cardType, 5);
    sound::stopMusic();
}

} // namespace
