// The user's pictures folder, from the environment and the desktop's own list of folders.
#include "platform/common/pictures_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {
namespace {

bool named(const char* value) { return value && *value; }

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, $HOME put in; "" when it has none.
std::string fromUserDirs(const std::string& text, const char* home) {
    std::istringstream lines(text);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(lines, line)) {
        if (line.rfind(key, 0) != 0) continue;
        const std::size_t end = line.find('"', key.size());
        if (end == std::string::npos) return "";
        std::string value = line.substr(key.size(), end - key.size());
        if (value.rfind("$HOME", 0) == 0) {
            if (!named(home)) return "";
            value = home + value.substr(5);
        }
        // The desktop writes $HOME/ for "no pictures folder"; its own home is no place for them.
        if (value.empty() || value.front() != '/' || (named(home) && (value == home || value == std::string(home) + "/")))
            return "";
        return value;
    }
    return "";
}

} // namespace

std::string picturesFolder(const PictureSources& sources) {
    if (named(sources.xdgPicturesDir)) return sources.xdgPicturesDir;
    if (std::string listed = fromUserDirs(sources.userDirs, sources.home); !listed.empty()) return listed;
    if (named(sources.home)) return std::string(sources.home) + "/Pictures";
    if (named(sources.userProfile)) return std::string(sources.userProfile) + "\\Pictures";
    return "";
}

PictureSources pictureSources() {
    PictureSources sources;
    sources.xdgPicturesDir = std::getenv("XDG_PICTURES_DIR");
    sources.home = std::getenv("HOME");
    sources.userProfile = std::getenv("USERPROFILE");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string path;
    if (named(config)) path = std::string(config) + "/user-dirs.dirs";
    else if (named(sources.home)) path = std::string(sources.home) + "/.config/user-dirs.dirs";
    if (!path.empty()) {
        std::ifstream in(path);
        sources.userDirs.assign(std::istreambuf_iterator<char>(in), {});
    }
    return sources;
}

} // namespace platform
