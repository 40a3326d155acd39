// The file layer on Windows, by the rules it keeps on Linux: only regular files open (a folder is
// "unable to open", not Windows' "access denied"; a device is no file), a name is found whatever
// its case, a save replaces whatever holds the name at its close only whole, and a failed save
// leaves no file of its own and an old file its bytes. Built into the Windows test program only.
#include "sound/errors.h"
#include "sound/files.h"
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

// What a save leaves in the folder: the name with the new bytes, or, after a failure, the folder
// as it was.
TEST(WindowsFiles, ASaveReachesTheNameOnlyWhole) {
    struct Case {
        const char* name;
        void (*place)();
        int hostError;       // the write fails with it, 0 for none
        void (*beforeClose)();
        std::uint16_t code;
        const char* after;
    };
    const Case cases[] = {
        {"a new file", [] {}, 0, nullptr, sound::ErrorNone, "MIDAS.CFG:3.0.5.0.32.2.5.0.1.0.68.172.10.0. "},
        {"over an older file, in small letters", [] { testfiles::writeBytes("midas.cfg", Six); }, 0, nullptr,
         sound::ErrorNone, "midas.cfg:3.0.5.0.32.2.5.0.1.0.68.172.10.0. "},
        {"a full disk, no file before", [] {}, ENOSPC, nullptr, sound::ErrorDiskFull, ""},
        {"a full disk, a file before", [] { testfiles::writeBytes("MIDAS.CFG", Six); }, ENOSPC, nullptr,
         sound::ErrorDiskFull, "MIDAS.CFG:1.2.3.4.5.6. "},
        {"an input/output error", [] {}, EIO, nullptr, sound::ErrorInvalidFileHandle, ""},
        {"a folder of that name", [] { fs::create_directory("MIDAS.CFG"); }, 0, nullptr, sound::ErrorUnableToWrite,
         "MIDAS.CFG "},
        {"a read-only file before", [] {
             testfiles::writeBytes("MIDAS.CFG", Six);
             SetFileAttributesW(L"MIDAS.CFG", FILE_ATTRIBUTE_READONLY);
         },
         0, nullptr, sound::ErrorAccessDenied, "MIDAS.CFG:1.2.3.4.5.6. "},
        {"a file made under the name while the new one was written", [] {}, 0,
         [] { testfiles::writeBytes("MIDAS.CFG", Six); }, sound::ErrorNone,
         "MIDAS.CFG:3.0.5.0.32.2.5.0.1.0.68.172.10.0. "},
        {"a folder made under the name while the new file was written", [] {}, 0,
         [] { fs::create_directory("MIDAS.CFG"); }, sound::ErrorUnableToWrite, "MIDAS.CFG "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::enterFreshFolder();
        c.place();
        if (c.hostError) sound::failNextFileWrite(c.hostError);
        EXPECT_EQ(save("MIDAS.CFG", Fourteen, c.beforeClose), c.code);
        EXPECT_EQ(folderNow(), c.after);
        SetFileAttributesW(L"MIDAS.CFG", FILE_ATTRIBUTE_NORMAL); // the folder can be removed
    }
}

} // namespace
