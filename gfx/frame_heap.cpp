// BackBuffer's heap for the whole run (frame_heap.h).
#include "gfx/frame_heap.h"

namespace gfx {

Heap heap;

} // namespace gfx
