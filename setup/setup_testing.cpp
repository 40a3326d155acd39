// The setup dialog's seam for tests (setup_testing.h). Nothing the program, the page or a tool
// runs calls it, so no program links this file in.
#include "setup/setup_testing.h"

#include <cstdlib>

namespace setup {

void setDialogAllocator(DialogAllocator allocator) { dialogHeap.allocate = allocator ? allocator : std::malloc; }

} // namespace setup
