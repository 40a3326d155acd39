// The program's exits, run in a child process each: Esc, a signal, a heap too small for BackBuffer.
#include "gfx/frame.h"
#include "gfx/frame_testing.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/show.h"
#include "show_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Printed by the child as it exits, for the parent to match.
void reportAtExit() {
    std::fprintf(stderr, "esc-tests=%llu mode=%d audio=%s\n",
                 static_cast<unsigned long long>(platform::headless::escQueries()),
                 int(platform::headless::currentMode()), platform::headless::audioState().open ? "open" : "closed");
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
