// The places of the installed data, in the order they are searched. The program's own path comes
// from /proc/self/exe, so a copy of the install moved elsewhere (DESTDIR, an unpacked package)
// finds its own data before the system's.
#include "platform/data_files.h"

#include <filesystem>
#include <system_error>

#ifndef VARTELIO_DATA_FROM_PROGRAM
#define VARTELIO_DATA_FROM_PROGRAM "../share/games/vartelio"
#endif
#ifndef VARTELIO_DATA_FOLDER
#define VARTELIO_DATA_FOLDER "/usr/share/games/vartelio"
#endif

namespace platform {

std::string findDataFile(const char* name) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    fs::path places[3];
    int count = 0;
    if (!error && program.has_parent_path()) {
        places[count++] = program.parent_path();
        places[count++] = program.parent_path() / VARTELIO_DATA_FROM_PROGRAM;
    }
    places[count++] = VARTELIO_DATA_FOLDER;
    for (int i = 0; i < count; ++i) {
        const fs::path candidate = places[i] / name;
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}

std::string dataFilePlace(const char* name) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    fs::path folders[2];
    int count = 0;
    if (!error && program.has_parent_path()) folders[count++] = program.parent_path() / VARTELIO_DATA_FROM_PROGRAM;
    folders[count++] = VARTELIO_DATA_FOLDER;
    for (int i = 0; i < count; ++i)
        if (fs::is_directory(folders[i], error)) return (folders[i] / name).lexically_normal().string();
    return {};
}

} // namespace platform
