// SIGINT and SIGTERM turned into a flag that the show and the dialog look at, so that either leads
// to the same orderly shutdown as Esc, with exit code 128 + the signal number.
#pragma once

namespace platform {

void installSignalHandlers();

// The signal number received, or 0.
int pendingSignal();

// Forgets a received signal (tests).
void clearPendingSignal();

} // namespace platform
