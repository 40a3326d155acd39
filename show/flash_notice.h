// The notice before the show: in mode 13h, before the music starts, it says that the show
// flashes and which key gives the gentle show, and gives way to a key or to a few seconds.
#pragma once

#include "show/timeline.h"

#include <cstdint>

namespace show {

// How long the notice stays when no key is pressed, on the clock the show measures time by (a
// slow display makes retraces late, not the notice longer).
inline constexpr std::uint64_t NoticeNs = 8'000'000'000;

// How the notice was answered: Playing, or Esc or a signal; and whether the show is to be gentle
// (G on the notice, or the show was gentle already).
struct NoticeAnswer {
    ShowEnding left;
    bool gentle;
};

// Shows the notice (in its gentle form when the show is gentle) until a key is pressed (one down
// from before does not count), or NoticeNs has passed; then the screen is black again and the
// show plays, gentle after G. Esc, SIGINT and SIGTERM end it at once, as they end the show's
// frames, the screen left as it is.
NoticeAnswer showFlashNotice(bool gentle);

} // namespace show
