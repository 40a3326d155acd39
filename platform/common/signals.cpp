// SIGINT and SIGTERM only set a flag; the frame loop and the dialog's key wait look at it and run
// the normal shutdown, so the terminal and the sound device are always restored.
#include "platform/signals.h"

#include <csignal>

namespace platform {
namespace {

// The last signal received, 0 for none; written only by the handler.
volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void onSignal(int number) { receivedSignal = number; }

} // namespace

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking key read returns and sees the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A console whose reader has gone and a file-size limit are failed writes, not the end of the
    // program: neither ends or changes the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int pendingSignal() { return receivedSignal; }

void clearPendingSignal() { receivedSignal = 0; }

} // namespace platform
