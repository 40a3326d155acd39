// How BackBuffer is taken, for the whole run: where its bytes come from (a test's heap in place
// of malloc, set through frame_testing.h, whose call is in frame_testing.cpp), what the
// failed-allocation exit runs first, and the dry frames' notes. Main loop only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace gfx {

// malloc-compatible: freeBackBuffer uses free.
using Allocator = void* (*)(std::size_t bytes);

// The pictures of a frame, in drawing order: a frame of the show draws six at most.
struct DrawNote {
    std::uint8_t id;
    std::uint16_t x, y;
};
struct DrawNotes {
    std::array<DrawNote, 16> items{};
    std::size_t count = 0;
};

// Dry frames (setDryFrames): the pictures drawn into BackBuffer since its last clear, and those
// of the frame the screen holds.
struct DryFrames {
    bool on = false;
    DrawNotes pending;
    DrawNotes shown;
    bool backDrawn = false; // a draw with its palette went into BackBuffer whole
};

struct Heap {
    Allocator allocate = std::malloc;
    void (*overflowCleanup)() = nullptr;
    DryFrames dry;
};
extern Heap heap;

} // namespace gfx
