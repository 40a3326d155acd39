// Whether the Windows build runs under wine: wine's ntdll exports wine_get_version, Windows' does
// not. Under wine the host is a Unix machine, and some of wine's calls cost what Windows' do not.
#pragma once

#include <windows.h>

namespace platform {

inline HMODULE ntdllModule() { return GetModuleHandleW(L"ntdll.dll"); }

inline bool underWine() {
    HMODULE ntdll = ntdllModule();
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace platform
