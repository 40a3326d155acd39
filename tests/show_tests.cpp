// The program's exits, run in a child process each: Esc, a signal, a heap too small for BackBuffer.
#include "gfx/frame.h"
#include "gfx/frame_testing.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/show.h"
#include "platform/headless/text_controls.h"
#include "platform/keyboard.h"
#include "show_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Printed by the child as it exits, for the parent to match.
void reportAtExit() {
    std::fprintf(stderr, "esc-tests=%llu mode=%d audio=%s retraces=%llu\n",
                 static_cast<unsigned long long>(platform::headless::escQueries()),
                 int(platform::headless::currentMode()), platform::headless::audioState().open ? "open" : "closed",
                 static_cast<unsigned long long>(platform::headless::retraceCount()));
}

[[noreturn]] void runShowWithEscFromQuery(std::uint64_t n) {
    testfiles::enterFreshFolder();
    testfiles::writeShowFiles();
    platform::headless::reset();
    platform::headless::pressEscFromQuery(n);
    std::atexit(reportAtExit);
    std::exit(show::mainSequence());
}

TEST(ShowExit, EscHeldOnTheFirstFrameEndsAfterThatFrame) {
    EXPECT_EXIT(runShowWithEscFromQuery(0), ::testing::ExitedWithCode(0), "esc-tests=1 mode=3 audio=closed");
}

TEST(ShowExit, EscLaterEndsInThatFrame) {
    EXPECT_EXIT(runShowWithEscFromQuery(40), ::testing::ExitedWithCode(0), "esc-tests=41 mode=3 audio=closed");
}

// A tap, pressed and let go between two frames' tests (just after retrace 40: the prologue's wait
// makes it the 39th frame's), is seen by the next test.
TEST(ShowExit, AnEscTapBetweenTwoFramesEndsTheShowAtTheNextTest) {
    EXPECT_EXIT(
        {
            testfiles::enterFreshFolder();
            testfiles::writeShowFiles();
            platform::headless::reset();
            platform::headless::tapKeyAtNs(platform::retraceStartNs(40) + 1, platform::KeyPress::Esc);
            std::atexit(reportAtExit);
            std::exit(show::mainSequence());
        },
        ::testing::ExitedWithCode(0), "esc-tests=40 mode=3 audio=closed retraces=41");
}

// With the flash notice on, a start that cannot play ends on its line before the notice: no
// retrace waited for, nothing but the line on the console.
TEST(ShowExit, AStartThatCannotPlayEndsOnItsLineBeforeTheNotice) {
    struct Case {
        const char* what;
        bool module;                    // the test module in the folder
        std::vector<std::uint8_t> file; // MIDAS.CFG, none when empty
        const char* line;
    };
    const Case cases[] = {
        {"the setup cancelled", true, {}, "Configuration NOT saved\nMIDAS Error: File does not exist\n"},
        {"no module", false, testfiles::configBytes(4, 1, 0, 0, 0, 0, 0), "MIDAS Error: File does not exist\n"},
        {"MIDAS.CFG cut short", true, {4, 0, 1}, "MIDAS Error: Unexpected end of file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                testfiles::enterFreshFolder();
                testfiles::writeShowFiles();
                if (!c.module) std::filesystem::remove("vartelio.s3m");
                if (c.file.empty()) std::filesystem::remove("MIDAS.CFG");
                else testfiles::writeBytes("MIDAS.CFG", c.file);
                platform::headless::reset();
                platform::headless::resetTextScreen();
                platform::headless::scriptKeys({platform::KeyEsc});
                std::atexit(reportAtExit);
                show::StartOptions options;
                options.notice = true;
                std::exit(show::mainSequence(options));
            },
            ::testing::ExitedWithCode(0), std::string(c.line) + "esc-tests=0 mode=3 audio=closed retraces=0\n$");
    }
}

TEST(ShowExit, SigtermEndsLikeEscWith143) {
    EXPECT_EXIT(
        {
            testfiles::enterFreshFolder();
            testfiles::writeShowFiles();
            platform::headless::reset();
            std::atexit(reportAtExit);
            platform::headless::setTimeListener(
                [](void*, std::uint64_t) {
                    if (platform::headless::retraceCount() == 5) std::raise(SIGTERM);
                },
                nullptr);
            std::exit(show::mainSequence());
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "mode=3 audio=closed");
}

TEST(ShowExit, HeapTooSmallForBackBufferEndsWith203InTextModeWithTheKitClosed) {
    EXPECT_EXIT(
        {
            testfiles::enterFreshFolder();
            testfiles::writeShowFiles(3);
            platform::headless::reset();
            std::atexit(reportAtExit);
            gfx::setBackBufferAllocator([](std::size_t) -> void* { return nullptr; });
            std::exit(show::mainSequence());
        },
        ::testing::ExitedWithCode(203), "esc-tests=0 mode=3 audio=closed");
}

} // namespace
