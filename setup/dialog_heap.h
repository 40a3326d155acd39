// Where the dialog's lists take their memory for the whole run: malloc, or a test's heap (set
// through setup_testing.h, whose call is in setup_testing.cpp).
#pragma once

#include <cstddef>

namespace setup {

// malloc-compatible: free gives the memory back.
using DialogAllocator = void* (*)(std::size_t bytes);

struct DialogHeap {
    DialogAllocator allocate;
};
extern DialogHeap dialogHeap;

} // namespace setup
