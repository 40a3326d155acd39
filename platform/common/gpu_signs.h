// What a machine tells of its GPU before any GL context is made, and what a GL renderer's name
// tells: the rules by which the window picks its presenting path (platform/sdl/presenter.cpp).
// Making a GL context only to read its renderer's name loads the whole GL driver into the process
// for good (Mesa's llvmpipe brings LLVM: tens of megabytes), so where the machine's own signs
// already say there is no GPU, none is made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct GpuSigns {
    bool unixHost = false;        // a Unix machine's own display (X11, Wayland, KMS), or wine's, whose host is one
    bool looked = false;          // its /dev could be read (so a missing /dev/dri means none)
    std::vector<std::string> dri; // the names in its /dev/dri, none where that folder is missing
};

// True where the signs alone say there is no GPU: a Unix host whose /dev/dri holds no render node
// (renderD128, ...), which every GPU driver that draws GL in hardware makes.
bool noGpuBySigns(const GpuSigns& signs);

// True for a GL or Direct3D renderer that draws on the processor (Mesa's llvmpipe, softpipe and
// swrast, Windows' GDI Generic, Basic Render and WARP), or for no renderer at all (an empty name).
bool softwareRenderer(std::string_view name);

} // namespace platform
