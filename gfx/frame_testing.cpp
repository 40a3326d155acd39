// The frame buffer's seam for tests (frame_testing.h). Nothing the program, the page or a tool
// runs calls it, so no program links this file in.
#include "gfx/frame_testing.h"

namespace gfx {

void setBackBufferAllocator(Allocator allocator) { heap.allocate = allocator ? allocator : std::malloc; }

} // namespace gfx
