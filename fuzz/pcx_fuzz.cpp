// libFuzzer: the PCX blitter on arbitrary bytes at arbitrary positions.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::pcx(data, size);
}
