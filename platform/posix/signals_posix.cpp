// Windows twin: platform/windows/signals_windows.cpp.
// SIGINT and SIGTERM only set a flag; the frame loop and the dialog's key wait look at it and run
// the normal shutdown, so the terminal and the sound device are always restored. The flag also
// sets an alarm: when it goes off, the orderly shutdown has not happened, and the program ends
// from the alarm's handler. An alarm from outside ends the program as it would have by default,
// after the same cleanup.
#include "platform/signals.h"

#include "platform/exit_codes.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace platform {
namespace {

// What the handlers share with the main loop. It has to sit at file scope, where a handler can
// reach it, and holds only what a handler may touch: a sig_atomic_t and a lock-free atomic.
struct SignalState {
    // The last signal received, 0 for none; written by the SIGINT/SIGTERM handler, read by the
    // main loop.
    volatile std::sig_atomic_t received = 0;
    // What gives the terminal back before an end from the alarm's handler; set by the main loop.
    std::atomic<SignalCleanup> cleanupBeforeEnd{nullptr};
};
SignalState shared;
static_assert(std::atomic<SignalCleanup>::is_always_lock_free);

// How long the orderly shutdown may take before the alarm ends the program.
constexpr unsigned ForcedEndSeconds = 5;

extern "C" void onSignal(int number) {
    shared.received = number;
    alarm(ForcedEndSeconds);
}

extern "C" void onAlarm(int number) {
    if (const SignalCleanup cleanup = shared.cleanupBeforeEnd.load()) cleanup();
    if (const int pending = shared.received) _exit(exitCodeForSignal(pending));
    // Not ours: the default action, once this handler returns.
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking key read returns and sees the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = onAlarm;
    sigaction(SIGALRM, &action, nullptr);
    // A console whose reader has gone and a file-size limit are failed writes, not the end of the
    // program: neither ends or changes the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int pendingSignal() { return shared.received; }

void setSignalCleanup(SignalCleanup cleanup) { shared.cleanupBeforeEnd = cleanup; }

} // namespace platform
