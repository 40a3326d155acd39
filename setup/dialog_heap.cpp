// The dialog's heap for the whole run (dialog_heap.h).
#include "setup/dialog_heap.h"

#include <cstdlib>

namespace setup {

DialogHeap dialogHeap{std::malloc};

} // namespace setup
