// POSIX twin: platform/posix/host_gpu_posix.cpp.
// On Windows itself only the GL driver can say what draws it. Under wine (whose ntdll exports
// wine_get_version) the host is a Unix machine, reached through wine's Unix root (\\?\unix\, or the
// Z: drive where that is missing): its /dev/dri names the GPUs' render nodes as for the Linux build.
#include "platform/sdl/host_gpu.h"
#include "platform/windows/wine_host.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::sdl {
namespace {

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string narrow(const wchar_t* name) {
    std::string out;
    for (; *name; ++name) out.push_back(*name < 0x80 ? char(*name) : '?');
    return out;
}

} // namespace

GpuSigns hostGpuSigns(const char*) {
    GpuSigns signs;
    if (!underWine()) return signs;
    signs.unixHost = true;
    for (const wchar_t* root : {L"\\\\?\\unix", L"Z:"}) {
        // The Unix /dev reached through this root, or the next root tried.
        if (!isFolder(std::wstring(root) + L"\\dev")) continue;
        signs.looked = true;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((std::wstring(root) + L"\\dev\\dri\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) break;
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..") signs.dri.push_back(narrow(found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        break;
    }
    return signs;
}

} // namespace platform::sdl
