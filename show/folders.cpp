// The choice between the current folder and the installed layout, and the configuration folder
// made and entered when the installed layout is used.
#include "show/folders.h"

#include "platform/data_files.h"
#include "sound/files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace show {

namespace fs = std::filesystem;

Folders chooseFolders(const FolderSources& sources, bool& ok) {
    ok = true;
    Folders folders;
    std::error_code error;
    if (sources.installedModule.empty() || fs::exists(sound::findFileName(ModuleName), error)) return folders;
    folders.module = sources.installedModule;
    if (sources.xdgConfigHome && fs::path(sources.xdgConfigHome).is_absolute()) {
        folders.configFolder = (fs::path(sources.xdgConfigHome) / "vartelio").string();
    } else if (sources.home && *sources.home) {
        folders.configFolder = (fs::path(sources.home) / ".config" / "vartelio").string();
    } else {
        ok = false;
    }
    return folders;
}

FolderSources folderSources() {
    // An installed module that has gone is looked for where the install put it, and missed there:
    // the current folder never stands in for it (it would ask the setup again and save the answer
    // wherever the program was started). A program with no install data folder keeps to the
    // current folder.
    std::string installed = platform::findDataFile(ModuleName);
    if (installed.empty()) installed = platform::dataFilePlace(ModuleName);
    return {installed, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")};
}

std::string enterConfigFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) fs::current_path(folder, error);
    if (!error) return {};
    return "vartelio: cannot use the folder " + folder + " for MIDAS.CFG: " + error.message();
}

} // namespace show
