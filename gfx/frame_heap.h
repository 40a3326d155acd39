// How BackBuffer is taken, for the whole run: where its bytes come from (a test's heap in place
// of malloc, set through frame_testing.h, whose call is in frame_testing.cpp), and what the
// failed-allocation exit runs first.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace gfx {

// malloc-compatible: freeBackBuffer uses free.
using Allocator = void* (*)(std::size_t bytes);

struct Heap {
    Allocator allocate = std::malloc;
    void (*overflowCleanup)() = nullptr;
};
extern Heap heap;

} // namespace gfx
