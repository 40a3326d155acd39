// The setup dialog's seam for tests: the heap its lists take their memory from.
#pragma once

#include "setup/dialog_heap.h"

namespace setup {

// The heap the card list and the port names come from (malloc-compatible; free gives them
// back); tests replace it to see the out-of-memory exit. nullptr restores malloc.
void setDialogAllocator(DialogAllocator allocator);

} // namespace setup
