// MIDAS.CFG: the byte layout, the codes of the file layer, names found whatever their case, and
// how a load that fails part-way leaves SoundConfig (each failing load in a child process).
#include "sound_fixture.h"

#include "sound/errors.h"
#include "sound/files.h"
#include "platform/host_files_testing.h"
#include "sound/files_testing.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using sound::SoundConfig;
namespace fs = std::filesystem;

const std::vector<std::uint8_t> Example = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05,
                                           0x00, 0x01, 0x00, 0x44, 0xAC, 0x0A, 0x00};

using ConfigTest = SoundTest;

// The save's cases run both ways the host has of saving: Linux's faster steps (a file with no
// name until it is published, room reserved ahead) and the portable way every POSIX host takes
// (the parameter: only the portable way). A child of a death test inherits the choice.
class ConfigSaveTest : public SoundTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        platform::useOnlyPortableFileSteps(GetParam());
    }
    void TearDown() override {
        platform::useOnlyPortableFileSteps(false);
        SoundTest::TearDown();
    }
};

std::string wayName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Portable" : "Faster"; }

TEST_F(ConfigTest, SavesTheExampleBytesAndLoadsThemUnderTheOtherSpelling) {
    sound::saveSoundConfig("MIDAS.CFG", {3, 5, 0x220, 5, 1, 44100, 10});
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

TEST_F(ConfigTest, Defaults) {
    sound::setSoundDefaults();
    EXPECT_EQ(SoundConfig.deviceNumber, -1);
    EXPECT_EQ(SoundConfig.cardType, -1);
    EXPECT_EQ(SoundConfig.port, 0xFFFF);
    EXPECT_EQ(SoundConfig.irq, 0xFFFF);
    EXPECT_EQ(SoundConfig.dma, 0xFFFF);
    EXPECT_EQ(SoundConfig.mixingRate, 44100);
    EXPECT_EQ(SoundConfig.outputMode, 0);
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
    sound::SoundSettings changed = SoundConfig;
    changed.mixingRate = 22050;
    sound::saveSoundConfig("MIDAS.CFG", changed);
    EXPECT_EQ(testfiles::readBytes("Midas.Cfg")[10], 0x22);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
    EXPECT_EQ(files, 1);
}

// Several spellings side by side: the existence test ("MIDAS.CFG"), the load ("midas.cfg") and
// the save ("MIDAS.CFG") all take the same one, the first in byte order.
TEST_F(ConfigTest, OfSeveralSpellingsTheTestTheLoadAndTheSaveTakeTheSameOne) {
    struct Case {
        const char* name;
        std::vector<const char*> spellings; // each holds a file with its own device number, from 0
        const char* taken;
    };
    const Case cases[] = {
        {"MIDAS.CFG and midas.cfg", {"midas.cfg", "MIDAS.CFG"}, "MIDAS.CFG"},
        {"midas.cfg and Midas.Cfg", {"midas.cfg", "Midas.Cfg"}, "Midas.Cfg"},
        {"three spellings, none the one asked for", {"mIDAS.cfg", "midas.CFG", "Midas.cfg"}, "Midas.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
        for (std::size_t i = 0; i < c.spellings.size(); ++i)
            testfiles::writeBytes(c.spellings[i], testfiles::configBytes(std::int16_t(i), 1, 0, 0, 0, 0, 0));
        std::int16_t takenDevice = -1;
        for (std::size_t i = 0; i < c.spellings.size(); ++i)
            if (std::string(c.spellings[i]) == c.taken) takenDevice = std::int16_t(i);
        EXPECT_EQ(sound::findFileName("MIDAS.CFG"), c.taken);
        EXPECT_EQ(sound::findFileName("midas.cfg"), c.taken);
        std::uint16_t exists = 0;
        sound::fileExists("MIDAS.CFG", exists);
        EXPECT_EQ(exists, 1);
        sound::setSoundDefaults();
        sound::loadSoundConfig("midas.cfg");
        EXPECT_EQ(SoundConfig.deviceNumber, takenDevice);
        sound::SoundSettings changed = SoundConfig;
        changed.deviceNumber = 9;
        sound::saveSoundConfig("MIDAS.CFG", changed);
        for (std::size_t i = 0; i < c.spellings.size(); ++i)
            EXPECT_EQ(testfiles::readBytes(c.spellings[i])[0], std::string(c.spellings[i]) == c.taken ? 9 : i) << c.spellings[i];
    }
}

TEST_F(ConfigTest, ANewFileIsCreatedUnderTheNameGiven) {
    sound::saveSoundConfig("MIDAS.CFG", {4, 1, 0, 0, 0, 0, 0});
    EXPECT_TRUE(fs::is_regular_file("MIDAS.CFG"));
    EXPECT_EQ(testfiles::readBytes("MIDAS.CFG"), testfiles::configBytes(4, 1, 0, 0, 0, 0, 0));
}

TEST_F(ConfigTest, OnlyTheFirst14BytesAreRead) {
    std::vector<std::uint8_t> longer = Example;
    for (int i = 0; i < 6; ++i) longer.push_back(std::uint8_t(0xE0 + i));
    testfiles::writeBytes("MIDAS.CFG", longer);
    sound::setSoundDefaults();
    sound::loadSoundConfig("midas.cfg");
    EXPECT_EQ(SoundConfig.outputMode, 10);
}

std::set<std::string> entriesHere() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename().string());
    return names;
}

// Whatever holds the name, before the save or swapped in while it is being written, the save
// leaves a regular MIDAS.CFG of exactly the 14 bytes, writes into no other file, and leaves no
// file of its own beside it. A replaced file's permissions stay, readable by its owner.
TEST_P(ConfigSaveTest, ASaveReplacesWhatHoldsTheNameWholeAndWritesThroughNothing) {
    const std::vector<std::uint8_t> theirs(100, 0x5A); // another of the user's files
    struct Case {
        const char* name;
        void (*place)();
        bool whileWriting; // placed between the open and the close
        fs::perms mode;    // MIDAS.CFG's permissions afterwards, or unknown for a new file's
    };
    const Case cases[] = {
        {"a longer file", [] { testfiles::writeBytes("MIDAS.CFG", std::vector<std::uint8_t>(100, 1)); }, false,
         fs::perms::unknown},
        {"a link to another file", [] { fs::create_symlink("theirs", "MIDAS.CFG"); }, false, fs::perms::unknown},
        {"a link to another file, swapped in while writing", [] { fs::create_symlink("theirs", "MIDAS.CFG"); }, true,
         fs::perms::unknown},
        {"a second name of another file", [] { fs::create_hard_link("theirs", "MIDAS.CFG"); }, false, fs::perms::unknown},
        {"a link to nothing", [] { fs::create_symlink("nowhere", "midas.cfg"); }, false, fs::perms::unknown},
        {"a link to nothing, made while writing", [] { fs::create_symlink("nowhere", "MIDAS.CFG"); }, true,
         fs::perms::unknown},
        {"a link to itself", [] { fs::create_symlink("MIDAS.CFG", "MIDAS.CFG"); }, false, fs::perms::unknown},
        {"a file only its owner may use",
         [] {
             testfiles::writeBytes("MIDAS.CFG", {9});
             fs::permissions("MIDAS.CFG", fs::perms::owner_read | fs::perms::owner_write);
         },
         false, fs::perms::owner_read | fs::perms::owner_write},
        {"a file that may be written but not read",
         [] {
             testfiles::writeBytes("MIDAS.CFG", {9});
             fs::permissions("MIDAS.CFG", fs::perms::owner_write | fs::perms::group_write);
         },
         false, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
        testfiles::writeBytes("theirs", theirs);
        if (!c.whileWriting) c.place();
        const std::set<std::string> expected = [] {
            std::set<std::string> names = entriesHere();
            names.insert("MIDAS.CFG");
            return names;
        }();
        sound::SoundFile* file = nullptr;
        ASSERT_EQ(sound::openFileForWriting("MIDAS.CFG", file), sound::ErrorNone);
        ASSERT_EQ(sound::writeFile(file, Example.data(), std::uint32_t(Example.size())), sound::ErrorNone);
        if (c.whileWriting) c.place();
        ASSERT_EQ(sound::closeFile(file), sound::ErrorNone);

        const std::string taken = sound::findFileName("MIDAS.CFG");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(taken)));
        EXPECT_EQ(testfiles::readBytes(taken), Example);
        EXPECT_EQ(testfiles::readBytes("theirs"), theirs);
        std::set<std::string> expectedNow = expected;
        if (taken != "MIDAS.CFG") {
            expectedNow.erase("MIDAS.CFG");
            expectedNow.insert(taken);
        }
        EXPECT_EQ(entriesHere(), expectedNow);
        if (c.mode != fs::perms::unknown) {
            EXPECT_EQ(fs::status(taken).permissions() & fs::perms::all, c.mode);
        }
    }
}

// A folder made under the name while the save is written is not replaced: the save fails on
// "Unable to write file" and leaves the folder and nothing of its own.
TEST_P(ConfigSaveTest, AFolderThatTakesTheNameDuringTheSaveStays) {
    sound::SoundFile* file = nullptr;
    ASSERT_EQ(sound::openFileForWriting("MIDAS.CFG", file), sound::ErrorNone);
    ASSERT_EQ(sound::writeFile(file, Example.data(), std::uint32_t(Example.size())), sound::ErrorNone);
    fs::create_directory("MIDAS.CFG");
    testfiles::writeBytes("MIDAS.CFG/inside", {1});
    EXPECT_EQ(sound::closeFile(file), sound::ErrorUnableToWrite);
    EXPECT_TRUE(fs::is_directory("MIDAS.CFG"));
    EXPECT_EQ(entriesHere(), std::set<std::string>{"MIDAS.CFG"});
}

// Two setups in one folder, each with its dialog open: both saves succeed, in either order of
// their closes, and the file left is the whole answer of the one that closed last.
TEST_P(ConfigSaveTest, TwoSavesThatMeetBothSucceedAndTheLastStays) {
    const std::vector<std::uint8_t> answers[2] = {testfiles::configBytes(3, 5, 0x220, 5, 1, 44100, 10),
                                                  testfiles::configBytes(4, 1, 0, 0, 0, 0, 0)};
    struct Case {
        const char* name;
        bool fileBefore;
        int firstToClose;
    };
    const Case cases[] = {
        {"the first opened closes first", false, 0},
        {"the second opened closes first", false, 1},
        {"over an earlier file", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
        if (c.fileBefore) testfiles::writeBytes("MIDAS.CFG", {1, 2, 3});
        sound::SoundFile* files[2] = {};
        for (int i : {0, 1}) {
            ASSERT_EQ(sound::openFileForWriting("MIDAS.CFG", files[i]), sound::ErrorNone);
            ASSERT_EQ(sound::writeFile(files[i], answers[i].data(), 14), sound::ErrorNone);
        }
        EXPECT_EQ(sound::closeFile(files[c.firstToClose]), sound::ErrorNone);
        EXPECT_EQ(sound::closeFile(files[1 - c.firstToClose]), sound::ErrorNone);
        EXPECT_EQ(testfiles::readBytes("MIDAS.CFG"), answers[1 - c.firstToClose]);
        EXPECT_EQ(entriesHere(), std::set<std::string>{"MIDAS.CFG"});
    }
}

// The same race between processes, as two double starts would run it: every save of every round
// succeeds, and the file is always one whole answer.
TEST_P(ConfigSaveTest, SavesRacingInSeveralProcessesAllSucceedAndLeaveOneWholeAnswer) {
    constexpr int Rounds = 10;
    constexpr int Savers = 4;
    constexpr int Saved = 42; // a saver's exit code once its save returned; a sound error exits with 0
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        fs::remove("MIDAS.CFG");
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t savers[Savers];
        for (int i = 0; i < Savers; ++i) {
            savers[i] = fork();
            if (savers[i] == 0) {
                close(start[1]);
                char go = 0;
                if (read(start[0], &go, 1) != 1) _exit(1);
                sound::saveSoundConfig("MIDAS.CFG", {std::int16_t(i), 1, std::uint16_t(0x1111 * i), 0, 0, 0, 0});
                _exit(Saved);
            }
        }
        close(start[0]);
        const char go[Savers] = {};
        ASSERT_EQ(write(start[1], go, Savers), Savers); // every saver starts at once
        close(start[1]);
        for (const pid_t saver : savers) {
            int status = 0;
            ASSERT_EQ(waitpid(saver, &status, 0), saver);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Saved) << status;
        }
        const std::vector<std::uint8_t> left = testfiles::readBytes("MIDAS.CFG");
        ASSERT_EQ(left.size(), 14u);
        EXPECT_LT(left[0], Savers);
        EXPECT_EQ(left, testfiles::configBytes(left[0], 1, std::uint16_t(0x1111 * left[0]), 0, 0, 0, 0));
        EXPECT_EQ(entriesHere(), std::set<std::string>{"MIDAS.CFG"});
    }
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
    sound::setSoundDefaults(); // outputMode 0: the file's seventh word would make it 10
}

using ConfigExitTest = SoundTest;

TEST_F(ConfigExitTest, ThirteenByteFileLoadsSixSettingsThenEndsOn29) {
    EXPECT_EXIT(
        {
            testfiles::writeBytes("MIDAS.CFG", std::vector<std::uint8_t>(Example.begin(), Example.end() - 1));
            childStart();
            sound::loadSoundConfig("midas.cfg");
        },
        ::testing::ExitedWithCode(0), "\\[3 5 220 5 1 44100 0\\|<clear>MIDAS Error: Unexpected end of file\n\\]");
}

constexpr sound::SoundSettings ExampleSettings = {3, 5, 0x220, 5, 1, 44100, 10};

// The user nobody, for the cases about access: the superuser may open anything.
void becomeNobody() {
    if (getuid() != 0) return;
    if (setgid(65534) != 0 || setuid(65534) != 0) std::abort();
}

// What stands in the folder for a load or a save.
enum class Entry { Nothing, Bytes6, Folder, Fifo, LinkToNothing, LinkToDevFull };

void place(Entry entry, const char* name) {
    switch (entry) {
    case Entry::Nothing: break;
    case Entry::Bytes6: testfiles::writeBytes(name, {1, 2, 3, 4, 5, 6}); break;
    case Entry::Folder: fs::create_directory(name); break;
    case Entry::Fifo: ASSERT_EQ(mkfifo(name, 0644), 0); break;
    case Entry::LinkToNothing: fs::create_symlink("nowhere", name); break;
    case Entry::LinkToDevFull: fs::create_symlink("/dev/full", name); break;
    }
}

// A file-size limit for the save alone. Standard error, itself a file here, goes through a pipe
// until the exit, where the limit is lifted and what came through is passed on.
int standardError = -1;
int errorPipe[2] = {-1, -1};

void passStandardErrorOn() {
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
    std::fflush(stderr);
    dup2(standardError, 2);
    close(errorPipe[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(errorPipe[0], buffer, sizeof buffer)) > 0;) {
        if (write(2, buffer, std::size_t(n)) != n) break;
    }
}

void limitFileSizeForTheSave(rlim_t bytes) {
    standardError = dup(2);
    if (standardError < 0 || pipe(errorPipe) != 0 || dup2(errorPipe[1], 2) < 0) std::abort();
    const rlimit limit{bytes, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
    std::atexit(passStandardErrorOn); // the last registered: it runs first
}

// Printed at a failing child's exit: every entry of the folder with its size (and the bytes of a
// file of at most 16), then the console.
void reportFolder() {
    std::string entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(".", error)) {
        entries += entry.path().filename().string();
        if (entry.is_regular_file(error)) {
            const auto bytes = testfiles::readBytes(entry.path());
            entries += ":" + std::to_string(bytes.size());
            if (bytes.size() <= 16) {
                entries += ":";
                for (const std::uint8_t b : bytes) entries += std::to_string(b) + ".";
            }
        }
        entries += " ";
    }
    std::fprintf(stderr, "[%s|%s]\n", entries.c_str(), platform::headless::consoleTranscript().c_str());
}

// A load that cannot open its file ends on the table's message for why: "File does not exist" only
// when nothing is there, never waiting on a FIFO.
TEST_F(ConfigExitTest, ALoadThatCannotOpenItsFileSaysWhy) {
    struct Case {
        const char* name;
        Entry entry;
        void (*limit)(); // applied in the child before the load
        const char* line;
    };
    const Case cases[] = {
        {"nothing there", Entry::Nothing, nullptr, "File does not exist"},
        {"a link to nothing", Entry::LinkToNothing, nullptr, "File does not exist"},
        {"a folder", Entry::Folder, nullptr, "Unable to open file"},
        {"a FIFO", Entry::Fifo, nullptr, "Unable to open file"},
        {"a device", Entry::LinkToDevFull, nullptr, "Unable to open file"},
        {"a file nobody may read", Entry::Bytes6,
         [] {
             fs::permissions("midas.cfg", fs::perms::none);
             becomeNobody();
         },
         "Access denied"},
        {"no free file handle",
         Entry::Bytes6,
         [] {
             const int next = dup(0);
             close(next);
             rlimit files{};
             getrlimit(RLIMIT_NOFILE, &files);
             files.rlim_cur = rlim_t(next);
             if (setrlimit(RLIMIT_NOFILE, &files) != 0) std::abort();
             // Handles again for what runs at the exit (a sanitizer's checks among it).
             std::atexit([] {
                 rlimit all{};
                 getrlimit(RLIMIT_NOFILE, &all);
                 all.rlim_cur = all.rlim_max;
                 setrlimit(RLIMIT_NOFILE, &all);
             });
         },
         "Too many open files"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = folder / std::to_string(index++);
        fs::create_directory(dir);
        EXPECT_EXIT(
            {
                if (chdir(dir.c_str()) != 0) std::abort();
                place(c.entry, "midas.cfg");
                childStart();
                if (c.limit) c.limit();
                sound::loadSoundConfig("midas.cfg");
            },
            ::testing::ExitedWithCode(0), std::string("\\|<clear>MIDAS Error: ") + c.line + "\n\\]");
    }
}

// A save that fails ends on the line that names the cause, leaves no file it made, and leaves a
// file that was there as it was: a full disk (or quota), a file-size limit (an error, not the
// signal that ends a program outgrowing it), a FIFO or a device in its place, no access, the
// current folder removed under the program.
TEST_P(ConfigSaveTest, ASaveThatFailsSaysWhyAndLeavesTheFolderAsItWas) {
    struct Case {
        const char* name;
        Entry before;
        int hostError;    // the write fails with it, 0 for none
        void (*limit)();  // applied in the child before the save
        const char* line;
        const char* after; // the folder's entries at the exit
    };
    auto limitFileSize = [] { limitFileSizeForTheSave(8); };
    auto noAccess = [] { becomeNobody(); }; // the folder is the superuser's
    auto readOnlyFile = [] {
        fs::permissions(".", fs::perms::all);
        fs::permissions("MIDAS.CFG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        becomeNobody();
    };
    auto folderRemoved = [] { fs::remove(fs::current_path()); };
    const Case cases[] = {
        {"a full disk, no file before", Entry::Nothing, ENOSPC, nullptr, "Disk full", ""},
        {"a full disk, a 6-byte file before", Entry::Bytes6, ENOSPC, nullptr, "Disk full", "MIDAS.CFG:6:1.2.3.4.5.6. "},
        {"over the quota", Entry::Nothing, EDQUOT, nullptr, "Disk full", ""},
        {"an input/output error", Entry::Nothing, EIO, nullptr, "Invalid file handle", ""},
        {"a file-size limit of 8 bytes, no file before", Entry::Nothing, 0, limitFileSize, "Disk full", ""},
        {"a file-size limit of 8 bytes, a 6-byte file before", Entry::Bytes6, 0, limitFileSize, "Disk full",
         "MIDAS.CFG:6:1.2.3.4.5.6. "},
        {"a FIFO", Entry::Fifo, 0, nullptr, "Unable to write file", "MIDAS.CFG "},
        {"a device", Entry::LinkToDevFull, 0, nullptr, "Unable to write file", "MIDAS.CFG "},
        {"a folder nobody may write to", Entry::Nothing, 0, noAccess, "Access denied", ""},
        {"a file nobody may write, in a folder anyone may", Entry::Bytes6, 0, readOnlyFile, "Access denied",
         "MIDAS.CFG:6:1.2.3.4.5.6. "},
        {"the current folder removed", Entry::Nothing, 0, folderRemoved, "Invalid path", ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = folder / std::to_string(index++);
        fs::create_directory(dir);
        EXPECT_EXIT(
            {
                if (chdir(dir.c_str()) != 0) std::abort();
                place(c.before, "MIDAS.CFG");
                childStart();
                std::atexit(reportFolder);
                if (c.limit) c.limit();
                if (c.hostError) platform::failNextHostWrite(c.hostError);
                sound::saveSoundConfig("MIDAS.CFG", ExampleSettings);
            },
            ::testing::ExitedWithCode(0),
            std::string("\\[") + c.after + "\\|<clear>MIDAS Error: " + c.line + "\n\\]");
    }
}

TEST_F(ConfigExitTest, NoHeapForTheFilesStateEndsOn2) {
    for (bool save : {false, true}) {
        EXPECT_EXIT(
            {
                testfiles::writeBytes("MIDAS.CFG", Example);
                childStart();
                sound::failNextFileStateAllocation();
                if (save) sound::saveSoundConfig("MIDAS.CFG", ExampleSettings);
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
    EXPECT_EQ(SoundConfig.deviceNumber, -1); // detection answers; the settings stay as read
    EXPECT_EQ(sound::currentSoundDeviceIndex(), 3);
    EXPECT_EQ(sound::SoundDeviceTable[3].port, 0x220);
    EXPECT_EQ(sound::SoundDeviceTable[3].cardType, 5);
    sound::stopMusic();
}

INSTANTIATE_TEST_SUITE_P(Ways, ConfigSaveTest, ::testing::Values(false, true), wayName);

} // namespace
