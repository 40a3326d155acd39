// The console's control events on Windows, as the show takes them: Ctrl+C during the show ends it
// the orderly way with 130, as SIGINT does on Linux; a show that does not come
// round to its orderly end is ended 5 seconds later all the same, with the same code, after the
// console is given back. Each case runs in a console of its own, so the event reaches nobody else.
#include "platform/headless/controls.h"
#include "platform/signals.h"
#include "show/show.h"
#include "tests/show_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The event sent to this process alone, from a console of its own.
void sendControlEvent(DWORD event) {
    FreeConsole();
    if (!AllocConsole()) std::abort();
    if (!GenerateConsoleCtrlEvent(event, 0)) std::abort();
}

// Ctrl+Break is taken the same way; wine sends it to no process of a console, so only Ctrl+C is
// tried here.
TEST(WindowsControlEvents, CtrlCDuringTheShowEndsItWith130) {
    EXPECT_EXIT(
        {
            testfiles::enterFreshFolder();
            testfiles::writeShowFiles();
            platform::headless::reset();
            std::atexit([] {
                std::fprintf(stderr, "mode=%d audio=%s\n", int(platform::headless::currentMode()),
                             platform::headless::audioState().open ? "open" : "closed");
            });
            platform::headless::setTimeListener(
                [](void*, std::uint64_t) {
                    if (platform::headless::retraceCount() == 5) sendControlEvent(CTRL_C_EVENT);
                    // The handler runs on a thread of its own: a few retraces' real time for it.
                    if (platform::headless::retraceCount() > 5) Sleep(5);
                },
                nullptr);
            std::exit(show::mainSequence());
        },
        ::testing::ExitedWithCode(130), "mode=3 audio=closed");
}

TEST(WindowsControlEvents, AShowThatDoesNotEndIsEndedFiveSecondsLater) {
    EXPECT_EXIT(
        {
            platform::installSignalHandlers();
            platform::setSignalCleanup([] { std::fputs("given back\n", stderr); });
            sendControlEvent(CTRL_C_EVENT);
            for (;;) Sleep(100); // held up: never looks at the flag
        },
        ::testing::ExitedWithCode(130), "given back");
}

} // namespace
