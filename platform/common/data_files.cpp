// The places of the installed data, in the order they are searched. The program's own path comes
// from the host (platform/host_files.h), so a copy of the install moved elsewhere (DESTDIR, an
// unpacked package) finds its own data before the system's.
#include "platform/data_files.h"

#include "platform/host_files.h"

#include <filesystem>
#include <system_error>

#ifndef VARTELIO_DATA_FOLDER
#define VARTELIO_DATA_FOLDER "/usr/share/games/vartelio"
#endif

namespace platform {

std::string findDataFile(const char* name) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path places[3];
    int count = 0;
#ifdef VARTELIO_DATA_FROM_PROGRAM
    // Only a build with an installed layout (packaging/packaging.cmake) looks beside the program.
    const fs::path program = programPath();
    if (program.has_parent_path()) {
        places[count++] = program.parent_path();
        places[count++] = program.parent_path() / VARTELIO_DATA_FROM_PROGRAM;
    }
#endif
    places[count++] = VARTELIO_DATA_FOLDER;
    for (int i = 0; i < count; ++i) {
        const fs::path candidate = places[i] / name;
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}

} // namespace platform
