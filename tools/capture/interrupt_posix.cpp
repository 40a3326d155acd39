// Windows twin: tools/capture/interrupt_windows.cpp.
// The capture's own signal handlers. The show's handlers are not used here: they end the program
// from inside the frame loop, before the capture could close what it writes.
#include "tools/capture/interrupt.h"

#include <csignal>
#include <pthread.h>
#include <iterator>

namespace capture {
namespace {

// The last SIGINT or SIGTERM received, 0 for none; written only by the handler.
volatile std::sig_atomic_t received = 0;
// The actions in place before catchInterrupts, by signal.
constexpr int Caught[] = {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ};
struct sigaction previous[std::size(Caught)];

extern "C" void onInterrupt(int number) { received = number; }

} // namespace

void catchInterrupts() {
    received = 0;
    for (std::size_t i = 0; i < std::size(Caught); ++i) {
        struct sigaction action {};
        const bool interrupt = Caught[i] == SIGINT || Caught[i] == SIGTERM;
        action.sa_handler = interrupt ? onInterrupt : SIG_IGN;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: a wait returns and sees the flag
        sigaction(Caught[i], &action, &previous[i]);
    }
}

void releaseInterrupts() {
    for (std::size_t i = 0; i < std::size(Caught); ++i) sigaction(Caught[i], &previous[i], nullptr);
}

int interruptSignal() { return received; }

void startThreadsWithoutInterrupts(const std::function<void()>& start) {
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    start();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace capture
