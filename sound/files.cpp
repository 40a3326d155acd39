// The file layer over POSIX files. DOS names are not case-sensitive, so a name is looked up in
// the current directory whatever its case; a directory never opens as a file, as on DOS.
#include "sound/files.h"

#include "sound/errors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sound {

struct SoundFile {
    int descriptor;
};

namespace {

// Tests: the next open's heap request fails.
bool failAllocation = false;

SoundFile* newFileState(int descriptor) {
    if (failAllocation) {
        failAllocation = false;
        return nullptr;
    }
    return new (std::nothrow) SoundFile{descriptor};
}

bool isDirectory(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string findFileName(const char* name) {
    if (std::strchr(name, '/')) return name;
    if (access(name, F_OK) == 0) return name;
    std::string found = name;
    DIR* directory = opendir(".");
    if (!directory) return found;
    std::string best;
    while (const dirent* entry = readdir(directory)) {
        // Several spellings of one name: the first in byte order, so the choice does not depend on
        // the order the directory lists them in.
        if (strcasecmp(entry->d_name, name) == 0 && (best.empty() || best > entry->d_name)) best = entry->d_name;
    }
    closedir(directory);
    return best.empty() ? found : best;
}

std::uint16_t openFileForReading(const char* name, SoundFile*& file) {
    const int descriptor = open(findFileName(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return ErrorFileNotFound;
    if (isDirectory(descriptor)) {
        close(descriptor);
        return ErrorFileNotFound;
    }
    file = newFileState(descriptor);
    if (!file) {
        close(descriptor);
        return ErrorOutOfMemory;
    }
    return ErrorNone;
}

std::uint16_t openFileForWriting(const char* name, SoundFile*& file) {
    int descriptor = open(findFileName(name).c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) descriptor = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return ErrorUnableToWrite;
    file = newFileState(descriptor);
    if (!file) {
        close(descriptor);
        return ErrorOutOfMemory;
    }
    return ErrorNone;
}

std::uint16_t readFile(SoundFile* file, void* buffer, std::uint32_t bytes) {
    auto* at = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < bytes) {
        const ssize_t n = read(file->descriptor, at + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorInvalidFileHandle;
        if (n == 0) return ErrorEndOfFile;
        done += std::uint32_t(n);
    }
    return ErrorNone;
}

std::uint16_t readRestOfFile(SoundFile* file, std::vector<std::uint8_t>& bytes) {
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(file->descriptor, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorInvalidFileHandle;
        if (n == 0) return ErrorNone;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

std::uint16_t writeFile(SoundFile* file, const void* buffer, std::uint32_t bytes) {
    const auto* at = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < bytes) {
        const ssize_t n = write(file->descriptor, at + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ErrorInvalidFileHandle;
        done += std::uint32_t(n);
    }
    return ErrorNone;
}

std::uint16_t closeFile(SoundFile* file) {
    const int result = close(file->descriptor);
    delete file;
    return result == 0 ? ErrorNone : ErrorInvalidFileHandle;
}

void failNextFileStateAllocation() { failAllocation = true; }

} // namespace sound
