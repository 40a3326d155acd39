// The volume file: read at the start, written whenever the viewer changes the volume.
#include "show/volume_file.h"

#include <cstdio>
#include <cstring>

namespace show {

KeptVolume readVolume(const char* path) {
    KeptVolume kept;
    std::FILE* file = std::fopen(path, "r");
    if (!file) return kept;
    int level = 0;
    char word[16] = {};
    // At most 15 characters and the terminator fill word; a bare "70" gives 1, an empty file EOF.
    const int read = std::fscanf(file, "%d %15s", &level, word);
    std::fclose(file);
    // A level out of range, such as 130, drops the muted word with it.
    if (read >= 1 && level >= 0 && level <= 100) {
        kept.level = level;
        kept.muted = read == 2 && std::strcmp(word, "muted") == 0;
    }
    return kept;
}

bool writeVolume(const KeptVolume& volume, const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (!file) return false;
    const bool written = std::fprintf(file, "%d%s\n", volume.level, volume.muted ? " muted" : "") > 0;
    // fclose comes first so that the file is closed even after a failed print; it also flushes, so
    // a full disk may show only here.
    return std::fclose(file) == 0 && written;
}

} // namespace show
