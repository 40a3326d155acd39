// The places of the installed data, in the order they are searched. The program's own path comes
// from the host (platform/host_files.h), so a copy of the install moved elsewhere (DESTDIR, an
// unpacked package) finds its own data before the system's.
#include "platform/data_files.h"

#include "platform/host_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef VARTELIO_DATA_FOLDER
#define VARTELIO_DATA_FOLDER "/usr/share/games/vartelio"
#endif

namespace platform {

std::vector<std::string> dataFolders() {
    namespace fs = std::filesystem;
    std::vector<std::string> folders;
#ifdef VARTELIO_DATA_FROM_PROGRAM
    // Only a build with an installed layout (packaging/packaging.cmake) looks beside the program.
    const fs::path program = programPath();
    if (program.has_parent_path()) {
        folders.push_back(program.parent_path().lexically_normal().string());
        folders.push_back((program.parent_path() / VARTELIO_DATA_FROM_PROGRAM).lexically_normal().string());
    }
#endif
    folders.push_back(fs::path(VARTELIO_DATA_FOLDER).lexically_normal().string());
    return folders;
}

std::string findDataFile(const char* name) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const std::string& folder : dataFolders()) {
        const fs::path candidate = fs::path(folder) / name;
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}

std::string dataFilePlace(const char* name) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::vector<std::string> folders = dataFolders();
    // The program's own folder is where a build keeps its data, not an install's data folder.
    for (std::size_t i = folders.size() > 1 ? 1 : 0; i < folders.size(); ++i)
        if (fs::is_directory(folders[i], error)) return (fs::path(folders[i]) / name).lexically_normal().string();
    return {};
}

} // namespace platform
