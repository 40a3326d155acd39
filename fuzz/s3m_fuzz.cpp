// libFuzzer: see fuzz::s3m in targets.h.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::s3m(data, size);
}
