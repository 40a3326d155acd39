// The frame buffer's seam for tests: the heap BackBuffer is taken from.
#pragma once

#include "gfx/frame_heap.h"

namespace gfx {

// The heap BackBuffer comes from (malloc-compatible: freeBackBuffer uses free); tests replace it
// to see the exit taken. nullptr restores malloc.
void setBackBufferAllocator(Allocator allocator);

} // namespace gfx
