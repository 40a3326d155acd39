// Windows twin: platform/windows/host_gpu_windows.cpp.
// On Linux the display drivers are the machine's own: its /dev/dri names the GPUs' render nodes.
#include "platform/sdl/host_gpu.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform::sdl {

GpuSigns hostGpuSigns(const char* videoDriver) {
    GpuSigns signs;
    const std::string_view driver = videoDriver ? videoDriver : "";
    signs.unixHost = driver == "x11" || driver == "wayland" || driver == "kmsdrm";
    if (!signs.unixHost) return signs;
    // A /dev/dri that cannot be read counts as missing, as on a machine without one.
    signs.looked = true;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        signs.dri.push_back(entry.path().filename().string());
    }
    return signs;
}

} // namespace platform::sdl
