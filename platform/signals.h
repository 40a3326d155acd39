// SIGINT and SIGTERM turned into a flag that the show and the dialog look at, so that either leads
// to the same orderly shutdown as Esc, with exit code 128 + the signal number. Should that
// shutdown not come round (a main loop held up in a display that went away, a device that hangs),
// the program ends all the same a few seconds later, with the same code.
#pragma once

namespace platform {

void installSignalHandlers();

// The signal number received, or 0.
int pendingSignal();

// Run before the program ends from a signal handler instead of its orderly shutdown: it gives the
// terminal back. Only async-signal-safe calls. nullptr for none.
using SignalCleanup = void (*)();
void setSignalCleanup(SignalCleanup cleanup);

} // namespace platform
