// The show's white flashes, made as the show was made (the whole palette white at once) or gentle:
// softened to a glow halfway to white and thinned to one every half second at most, for viewers
// whom flashing lights harm. Both take the same retrace waits, so the show's timing is the same.
#pragma once

#include <cstdint>

namespace gfx {

// How flashes are made in one run of the show, and what the gentle ones remember between frames.
// Owned by the timeline; a fresh one makes full flashes.
struct Flashes {
    bool gentle = false;
    bool lit = false;              // a gentle flash is up (lifted in a recent frame, no black-out since)
    bool any = false;              // a gentle flash has been made
    std::uint64_t startedNs = 0;   // when the latest gentle flash came up
    std::uint64_t liftedNs = 0;    // when it was last lifted (a flash row lifts it in every frame)
};

// flashWhite, or its gentle form: at the start of a retrace, every component at least halfway
// from TargetPalette to white, unless a flash came up less than half a second before (a flash row
// that goes on, frame after frame, holds its flash up).
void flash(Flashes& flashes);

// blackOut; a gentle flash is over.
void blackOut(Flashes& flashes);

} // namespace gfx
