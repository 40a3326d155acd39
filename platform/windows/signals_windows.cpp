// POSIX twin: platform/posix/signals_posix.cpp.
// The console's control events as the show's signals: Ctrl+C and Ctrl+Break count as SIGINT,
// closing the console, logging off and shutting down as SIGTERM. They only set the flag that the
// frame loop and the dialog look at, so the orderly shutdown runs as on Linux, with exit code
// 128 + that number. Should it not come round within 5 seconds, the program ends all the same.
// Windows runs each handler on a thread of its own; for a close it ends the process as soon as
// the handler returns, so that handler waits for the orderly end instead of returning.
#include "platform/signals.h"

#include "platform/exit_codes.h"

#include <windows.h>

#include <atomic>

namespace platform {
namespace {

// What the control events' handler (on a thread of Windows' own) shares with the main loop.
struct SignalState {
    // The last event as a signal number, 0 for none; written by the handler, read by the main loop.
    std::atomic<int> received{0};
    // Counts the clears, so that a forced end waiting for a signal cleared meanwhile lets go.
    std::atomic<unsigned> clears{0};
    // What gives the console back before a forced end; set by the main loop.
    std::atomic<SignalCleanup> cleanupBeforeEnd{nullptr};
};
SignalState shared;
constexpr DWORD ForcedEndMs = 5000;
// The SIGINT and SIGTERM numbers of the exit codes, whatever the C library calls them.
constexpr int Interrupt = 2;
constexpr int Terminate = 15;

[[noreturn]] void endNow(int number) {
    if (const SignalCleanup cleanup = shared.cleanupBeforeEnd.load()) cleanup();
    ExitProcess(UINT(exitCodeForSignal(number)));
}

BOOL WINAPI onControlEvent(DWORD event) {
    const int number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? Interrupt : Terminate;
    const unsigned clearsBefore = shared.clears.load();
    shared.received = number;
    // The orderly end ends the process while this waits; when it has not come round, this ends it.
    Sleep(ForcedEndMs);
    if (shared.clears.load() != clearsBefore || shared.received.load() == 0) return TRUE;
    endNow(number);
}

} // namespace

void installSignalHandlers() { SetConsoleCtrlHandler(onControlEvent, TRUE); }

int pendingSignal() { return shared.received.load(); }

void clearPendingSignal() {
    ++shared.clears;
    shared.received = 0;
}

void setSignalCleanup(SignalCleanup cleanup) { shared.cleanupBeforeEnd = cleanup; }

} // namespace platform
