// POSIX twin: tools/capture/interrupt_posix.cpp.
// The capture's own handling of the console's control events: Ctrl+C and Ctrl+Break count as
// SIGINT, closing the console as SIGTERM. They only set the flag that the run looks at every
// retrace and in its waits for ffmpeg. Windows ends the process once a close event's handler
// returns, so that handler gives the run a few seconds to close its files first.
#include "tools/capture/interrupt.h"

#include <windows.h>

#include <atomic>

namespace capture {
namespace {

std::atomic<int> received{0};
constexpr int Interrupt = 2;
constexpr int Terminate = 15;
constexpr DWORD CloseGraceMs = 4000;

BOOL WINAPI onControlEvent(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    received = interrupt ? Interrupt : Terminate;
    if (!interrupt) Sleep(CloseGraceMs);
    return TRUE;
}

} // namespace

void catchInterrupts() {
    received = 0;
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void releaseInterrupts() { SetConsoleCtrlHandler(onControlEvent, FALSE); }

int interruptSignal() { return received.load(); }

// Control events come on a thread of their own, never on one of the program's.
void startThreadsWithoutInterrupts(const std::function<void()>& start) { start(); }

} // namespace capture
