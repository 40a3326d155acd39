// Where the user keeps pictures, as the desktop says: $XDG_PICTURES_DIR, or its line in
// user-dirs.dirs, or Pictures in the home folder (the user's profile folder on Windows).
#pragma once

#include <string>

namespace platform {

// What the choice reads: the environment's values (nullptr when unset) and the text of
// $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs), "" when there is none.
struct PictureSources {
    const char* xdgPicturesDir = nullptr;
    const char* home = nullptr;
    const char* userProfile = nullptr;
    std::string userDirs;
};

// The folder, "" when none of the sources names one.
std::string picturesFolder(const PictureSources& sources);

// The sources of this process.
PictureSources pictureSources();

} // namespace platform
