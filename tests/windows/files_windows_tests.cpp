// The file layer on Windows, by the rules it keeps on Linux: only regular files open (a folder is
// "unable to open", not Windows' "access denied"; a device is no file), a name is found whatever
// its case, a file another program holds or a read-only one is not replaced. Built into the
// Windows test program only; the save's table is every host's (tests/save_tests.cpp).
#include "sound/errors.h"
#include "sound/files.h"
#include "platform/host_files.h"
#include "sound/files_testing.h"
#include "tests/show_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes Six = {1, 2, 3, 4, 5, 6};
const Bytes Fourteen = {3, 0, 5, 0, 0x20, 2, 5, 0, 1, 0, 0x44, 0xAC, 10, 0};

// Every entry of the current folder, with the bytes of each file.
std::string folderNow() {
    std::string out;
    for (const auto& entry : fs::directory_iterator(".")) {
        out += entry.path().filename().string();
        if (entry.is_regular_file()) {
            out += ":";
            for (const std::uint8_t b : testfiles::readBytes(entry.path())) out += std::to_string(b) + ".";
        }
        out += " ";
    }
    return out;
}

std::uint16_t load(const char* name, Bytes& bytes) {
    sound::SoundFile* file = nullptr;
    if (const std::uint16_t code = sound::openFileForReading(name, file)) return code;
    const std::uint16_t code = sound::readRestOfFile(file, bytes);
    sound::closeFile(file);
    return code;
}

std::uint16_t save(const char* name, const Bytes& bytes, void (*beforeClose)() = nullptr) {
    sound::SoundFile* file = nullptr;
    if (const std::uint16_t code = sound::openFileForWriting(name, file)) return code;
    if (const std::uint16_t code = sound::writeFile(file, bytes.data(), std::uint32_t(bytes.size()))) {
        sound::discardFile(file);
        return code;
    }
    if (beforeClose) beforeClose();
    return sound::closeFile(file);
}

// What a load answers, and what the start-up's check answers before any question (what no save
// could replace), for each thing in the file's place.
TEST(WindowsFiles, ALoadAndTheCheckForASaveTakeOnlyARegularFileFoundWhateverItsCase) {
    struct Case {
        const char* name;
        void (*place)();
        const char* asked;
        std::uint16_t load;
        std::uint16_t check;
    };
    const Case cases[] = {
        {"nothing there", [] {}, "midas.cfg", sound::ErrorFileNotFound, sound::ErrorNone},
        {"a file in capitals", [] { testfiles::writeBytes("MIDAS.CFG", Six); }, "midas.cfg", sound::ErrorNone,
         sound::ErrorNone},
        {"a folder", [] { fs::create_directory("midas.cfg"); }, "MIDAS.CFG", sound::ErrorUnableToOpen,
         sound::ErrorUnableToOpen},
        {"the NUL device", [] {}, "NUL", sound::ErrorUnableToOpen, sound::ErrorUnableToOpen},
        {"a part of the path that is not there", [] {}, "nowhere\\midas.cfg", sound::ErrorFileNotFound,
         sound::ErrorInvalidPath},
        {"a read-only file",
         [] {
             testfiles::writeBytes("MIDAS.CFG", Six);
             SetFileAttributesW(L"MIDAS.CFG", FILE_ATTRIBUTE_READONLY);
         },
         "MIDAS.CFG", sound::ErrorNone, sound::ErrorAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::enterFreshFolder();
        c.place();
        Bytes bytes;
        EXPECT_EQ(load(c.asked, bytes), c.load);
        if (c.load == sound::ErrorNone) {
            EXPECT_EQ(bytes, Six);
        }
        EXPECT_EQ(sound::checkPlaceForWriting(c.asked), c.check);
        SetFileAttributesW(L"MIDAS.CFG", FILE_ATTRIBUTE_NORMAL); // the folder can be removed
    }
}

TEST(WindowsFiles, AFileThatAnotherProgramHoldsIsAccessDenied) {
    testfiles::enterFreshFolder();
    testfiles::writeBytes("MIDAS.CFG", Six);
    const HANDLE held = CreateFileW(L"MIDAS.CFG", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Bytes bytes;
    EXPECT_EQ(load("MIDAS.CFG", bytes), sound::ErrorAccessDenied);
    EXPECT_EQ(save("MIDAS.CFG", Fourteen), sound::ErrorAccessDenied);
    CloseHandle(held);
    EXPECT_EQ(folderNow(), "MIDAS.CFG:1.2.3.4.5.6. ");
}

// A read-only file is not replaced (the move over it would be refused); the other cases of a
// save are the table every host runs (tests/save_tests.cpp).
TEST(WindowsFiles, AReadOnlyFileIsNotReplaced) {
    testfiles::enterFreshFolder();
    testfiles::writeBytes("MIDAS.CFG", Six);
    SetFileAttributesW(L"MIDAS.CFG", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(save("MIDAS.CFG", Fourteen), sound::ErrorAccessDenied);
    EXPECT_EQ(folderNow(), "MIDAS.CFG:1.2.3.4.5.6. ");
    SetFileAttributesW(L"MIDAS.CFG", FILE_ATTRIBUTE_NORMAL); // the folder can be removed
}

// The program's own path is the running program's.
TEST(WindowsFiles, TheProgramsPathIsItsOwn) {
    const fs::path program = platform::programPath();
    EXPECT_EQ(program.filename().string(), "vartelio_tests.exe");
    EXPECT_TRUE(fs::is_regular_file(program));
}

} // namespace
