// SIGINT and SIGTERM only set a flag; the frame loop and the dialog's key wait look at it and run
// the normal shutdown, so the terminal and the sound device are always restored. The flag also
// sets an alarm: when it goes off, the orderly shutdown has not happened, and the program ends
// from the alarm's handler. An alarm from outside ends the program as it would have by default,
// after the same cleanup.
#include "platform/signals.h"

#include "platform/exit_codes.h"

#include <csignal>
#include <unistd.h>

namespace platform {
namespace {

// The last signal received, 0 for none; written only by the handler.
volatile std::sig_atomic_t receivedSignal = 0;
// What gives the terminal back before an end from a handler.
volatile SignalCleanup cleanupBeforeEnd = nullptr;
// How long the orderly shutdown may take before the alarm ends the program.
constexpr unsigned ForcedEndSeconds = 5;

extern "C" void onSignal(int number) {
    receivedSignal = number;
    alarm(ForcedEndSeconds);
}

extern "C" void onAlarm(int number) {
    if (const SignalCleanup cleanup = cleanupBeforeEnd) cleanup();
    if (const int pending = receivedSignal) _exit(exitCodeForSignal(pending));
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

int pendingSignal() { return receivedSignal; }

void clearPendingSignal() {
    receivedSignal = 0;
    alarm(0);
}

void setSignalCleanup(SignalCleanup cleanup) { cleanupBeforeEnd = cleanup; }

} // namespace platform
