// The frame buffer's seam for tests: the heap BackBuffer is taken from.
#pragma once

#include <cstddef>

namespace gfx {

// The heap BackBuffer comes from (malloc-compatible: freeBackBuffer uses free); tests replace it
// to see the exit taken. nullptr restores malloc.
using Allocator = void* (*)(std::size_t bytes);
void setBackBufferAllocator(Allocator allocator);

} // namespace gfx
