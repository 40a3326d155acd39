// The rules that pick the window's presenting path before and after a GL context: which signs of a
// machine say it has no GPU (so no GL driver is loaded to ask), and which renderers draw on the
// processor.
#include "platform/common/gpu_signs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::GpuSigns;

TEST(GpuSigns, OnlyAUnixHostWithoutARenderNodeHasNoGpuBySigns) {
    struct Case {
        const char* what;
        GpuSigns signs;
        bool noGpu;
    };
    const std::vector<Case> cases = {
        {"Linux (or wine) without /dev/dri", {true, true, {}}, true},
        {"a display device alone, no render node (a KMS framebuffer)", {true, true, {"card0", "by-path"}}, true},
        {"a GPU's render node", {true, true, {"by-path", "card0", "renderD128"}}, false},
        {"a second GPU's alone", {true, true, {"card1", "renderD129"}}, false},
        {"wine whose Unix /dev could not be reached", {true, false, {}}, false},
        {"Windows itself, or a host without /dev/dri", {false, false, {}}, false},
        {"not a Unix host, whatever was listed", {false, true, {"renderD128"}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::noGpuBySigns(c.signs), c.noGpu) << c.what;
}

TEST(GpuSigns, SoftwareRenderersAreToldFromHardwareOnes) {
    struct Case {
        const char* name;
        bool software;
    };
    const std::vector<Case> cases = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"GDI Generic", true},
        {"Microsoft Basic Render Driver", true},
        {"WARP", true},
        {"", true}, // no renderer at all
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::softwareRenderer(c.name), c.software) << '"' << c.name << '"';
}

} // namespace
