// The program's exit codes, in one place: 0 for every orderly end (the show's end, Esc, a sound
// error line), 128 plus the signal's number for an end by a signal, as a shell reports it, 203
// when the heap cannot supply the frame buffer, and 1 when there is no screen to show the show on.
#pragma once

namespace platform {

inline constexpr int ExitShowEnded = 0;
inline constexpr int ExitHeapOverflow = 203;
inline constexpr int ExitNoScreen = 1;

constexpr int exitCodeForSignal(int signal) { return 128 + signal; }

} // namespace platform
