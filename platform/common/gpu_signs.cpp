// The rules of platform/common/gpu_signs.h.
#include "platform/common/gpu_signs.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool noGpuBySigns(const GpuSigns& signs) {
    // Without a readable /dev the list proves nothing, so the answer stays false.
    if (!signs.unixHost || !signs.looked) return false;
    // True for an empty list too, and for one holding only card0.
    return std::none_of(signs.dri.begin(), signs.dri.end(),
                        [](const std::string& name) { return name.starts_with("renderD"); });
}

bool softwareRenderer(std::string_view name) {
    std::string lower(name);
    // tolower is undefined for negative values, which a plain char above 7Fh may be.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty()) return true;
    // Keep entries lower case: they are sought anywhere in the lowered name.
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic",
                                 "basic render", "warp"}) {
        if (lower.find(software) != std::string::npos) return true;
    }
    return false;
}

} // namespace platform
