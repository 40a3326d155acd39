// Where the show finds its module and keeps MIDAS.CFG. Run from a folder that holds vartelio.s3m
// (the source tree, a DOS-style folder) everything stays in the current folder; otherwise the
// installed module is played and MIDAS.CFG lives in $XDG_CONFIG_HOME/vartelio (~/.config/vartelio).
#pragma once

#include <string>

namespace show {

inline constexpr const char* ModuleName = "vartelio.s3m";
// The exit code when MIDAS.CFG has no folder to live in.
inline constexpr int ExitNoConfigFolder = 1;

struct Folders {
    std::string module = ModuleName; // the module to play
    std::string configFolder;        // the folder MIDAS.CFG lives in; empty for the current folder
};

// What the choice depends on besides the current folder: the installed module's path (where the
// install puts it when it is not there; "" for a host with no installed layout) and the two
// variables of the environment (nullptr when unset).
struct FolderSources {
    std::string installedModule;
    const char* xdgConfigHome = nullptr;
    const char* home = nullptr;
};

// The current folder wins when it holds the module under any spelling of its name (the file
// layer's name rule); otherwise the installed module is played, there or not, so that one gone
// missing ends on its line with MIDAS.CFG still where it was kept. An XDG_CONFIG_HOME that is not
// an absolute path is ignored, as the XDG rules ask. With neither variable usable, configFolder
// stays empty and `ok` false.
Folders chooseFolders(const FolderSources& sources, bool& ok);

// The sources as this process has them.
FolderSources folderSources();

// Makes the configuration folder (and its parents) where missing, and makes it the current
// folder, so that the file layer reads and saves MIDAS.CFG there by its usual rules. Answers ""
// or the one line saying why it could not.
std::string enterConfigFolder(const std::string& folder);

} // namespace show
