// What the host shows of its GPU without making a GL context (platform/common/gpu_signs.h), read
// by each host its own way: platform/posix/host_gpu_posix.cpp, platform/windows/host_gpu_windows.cpp.
#pragma once

#include "platform/common/gpu_signs.h"

namespace platform::sdl {

// The signs, for a window about to open on SDL's video driver of that name.
GpuSigns hostGpuSigns(const char* videoDriver);

} // namespace platform::sdl
