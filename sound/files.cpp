// The file layer over POSIX files. DOS names are not case-sensitive, so a name is looked up in
// the current directory whatever its case. Only regular files open: a folder, a FIFO (which would
// block the open for ever) or a device is refused. A new file is written under no name at all (or
// a hidden one where the folder cannot hold a file without a name) and linked in under its own
// name once it is complete, and what is written to any file is kept back until the close, when
// room for it is made sure of before a byte is changed: a save that fails on a full disk or
// under a file-size limit leaves no file it made and does not touch a file that was there.
#include "sound/files.h"

#include "sound/errors.h"
#include "sound/files_testing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <span>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sound {

struct SoundFile {
    int descriptor;
    bool writing;
    // Written bytes not yet in the file, and where they go.
    std::array<std::uint8_t, 512> pending;
    std::uint32_t pendingBytes;
    off_t writeAt;
    // The length of an existing file when it was opened, to give back a length it outgrew.
    off_t lengthBefore;
    // A new file: the name it takes at the close, and the hidden name it has until then (empty
    // for one with no name).
    char publishAs[PATH_MAX];
    char hiddenName[PATH_MAX];
};

namespace {

// A failure as the host reports it, and the table's code for it.
struct HostFailure {
    int error;
    std::uint16_t code;
};

// What an open can meet.
constexpr HostFailure OpenFailures[] = {
    {ENOENT, ErrorFileNotFound},        // not there, or a link to nothing
    {ENOTDIR, ErrorFileNotFound},       // a part of the path is no folder
    {EACCES, ErrorAccessDenied},        {EPERM, ErrorAccessDenied},
    {EROFS, ErrorAccessDenied},         {ETXTBSY, ErrorAccessDenied},
    {EMFILE, ErrorTooManyOpenFiles},    {ENFILE, ErrorTooManyOpenFiles},
    {ENOSPC, ErrorDiskFull},            {EDQUOT, ErrorDiskFull},
    {ENAMETOOLONG, ErrorInvalidPath},   {ELOOP, ErrorInvalidPath},
    {ENOMEM, ErrorOutOfMemory},
};

// What a write, or the making of room for it, can meet.
constexpr HostFailure WriteFailures[] = {
    {ENOSPC, ErrorDiskFull}, {EDQUOT, ErrorDiskFull}, {EFBIG, ErrorDiskFull},
};

// What linking a complete new file in under its name can meet.
constexpr HostFailure PublishFailures[] = {
    {EEXIST, ErrorFileExists},  {ENOSPC, ErrorDiskFull}, {EDQUOT, ErrorDiskFull},
    {EACCES, ErrorAccessDenied}, {EPERM, ErrorAccessDenied}, {EROFS, ErrorAccessDenied},
};

std::uint16_t codeFor(int error, std::span<const HostFailure> table, std::uint16_t otherwise) {
    for (const HostFailure& failure : table)
        if (failure.error == error) return failure.code;
    return otherwise;
}

// Tests: the next open's heap request fails; the next write fails with this host error.
bool failAllocation = false;
int failWriteWith = 0;

SoundFile* newFileState(int descriptor, bool writing) {
    if (failAllocation) {
        failAllocation = false;
        return nullptr;
    }
    auto* file = new (std::nothrow) SoundFile;
    if (!file) return nullptr;
    file->descriptor = descriptor;
    file->writing = writing;
    file->pendingBytes = 0;
    file->writeAt = 0;
    file->lengthBefore = 0;
    file->publishAs[0] = '\0';
    file->hiddenName[0] = '\0';
    return file;
}

// A regular file, from now on read and written blocking like any other (it was opened without
// waiting, so that a FIFO could be refused instead of waited on).
bool regularFile(int descriptor, off_t& length) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    length = info.st_size;
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The folder a new file of `name` goes into.
std::string folderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// A new, empty file with no name in the folder of `name`, or where the folder's file system has
// no such files, one under a hidden name beside it. Answers the descriptor, or -1 with errno.
int newHiddenFile(const std::string& name, SoundFile& state) {
    const std::string folder = folderOf(name);
    const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string hidden = (folder == "." ? std::string() : folder + "/") + "." + base + "-XXXXXX";
    if (hidden.size() >= sizeof state.hiddenName) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int named = mkostemp(hidden.data(), O_CLOEXEC);
    if (named < 0) return -1;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(named, 0644 & ~mask);
    std::memcpy(state.hiddenName, hidden.c_str(), hidden.size() + 1);
    return named;
}

// A write of the file up to `end` cannot fail part-way for want of room: a file-size limit below
// it, or a disk without the room, refuses it before anything is written.
std::uint16_t makeRoom(const SoundFile& file, off_t end) {
    if (end <= file.lengthBefore) return ErrorNone; // within the file: no new room needed
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(end) > limit.rlim_cur)
        return ErrorDiskFull;
    if (fallocate(file.descriptor, FALLOC_FL_KEEP_SIZE, 0, end) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return codeFor(errno, WriteFailures, ErrorInvalidFileHandle);
    return ErrorNone;
}

// The bytes kept back go into the file.
std::uint16_t writePending(SoundFile* file) {
    if (file->pendingBytes == 0) return ErrorNone;
    if (const std::uint16_t code = makeRoom(*file, file->writeAt + off_t(file->pendingBytes))) return code;
    std::uint32_t done = 0;
    while (done < file->pendingBytes) {
        ssize_t n = 0;
        if (failWriteWith) {
            errno = failWriteWith;
            failWriteWith = 0;
            n = -1;
        } else {
            n = pwrite(file->descriptor, file->pending.data() + done, file->pendingBytes - done, file->writeAt);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return codeFor(errno, WriteFailures, ErrorInvalidFileHandle);
        if (n == 0) return ErrorDiskFull; // the file system took nothing more: no room
        done += std::uint32_t(n);
        file->writeAt += n;
    }
    file->pendingBytes = 0;
    return ErrorNone;
}

// A complete new file takes its name; the name is never taken from a file that has it.
std::uint16_t publish(SoundFile* file) {
    int linked = 0;
    if (file->hiddenName[0]) {
        linked = link(file->hiddenName, file->publishAs);
    } else {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", file->descriptor);
        linked = linkat(AT_FDCWD, self, AT_FDCWD, file->publishAs, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) // no /proc
            linked = linkat(file->descriptor, "", AT_FDCWD, file->publishAs, AT_EMPTY_PATH);
    }
    return linked == 0 ? ErrorNone : codeFor(errno, PublishFailures, ErrorUnableToWrite);
}

// Closes the descriptor, gives back the hidden name and the state.
std::uint16_t release(SoundFile* file) {
    const int result = close(file->descriptor);
    if (file->hiddenName[0]) unlink(file->hiddenName);
    delete file;
    return result == 0 ? ErrorNone : ErrorInvalidFileHandle;
}

} // namespace

std::string findFileName(const char* name) {
    if (std::strchr(name, '/')) return name;
    std::string found = name;
    DIR* directory = opendir(".");
    if (!directory) return found;
    std::string best;
    while (const dirent* entry = readdir(directory)) {
        // Several spellings of one name: the first in byte order, whichever spelling was asked for
        // and whatever order the directory lists them in.
        if (strcasecmp(entry->d_name, name) == 0 && (best.empty() || best > entry->d_name)) best = entry->d_name;
    }
    closedir(directory);
    return best.empty() ? found : best;
}

std::uint16_t openFileForReading(const char* name, SoundFile*& file) {
    const int descriptor = open(findFileName(name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return codeFor(errno, OpenFailures, ErrorUnableToOpen);
    off_t length = 0;
    if (!regularFile(descriptor, length)) {
        close(descriptor);
        return ErrorUnableToOpen;
    }
    file = newFileState(descriptor, false);
    if (!file) {
        close(descriptor);
        return ErrorOutOfMemory;
    }
    return ErrorNone;
}

std::uint16_t openFileForWriting(const char* name, SoundFile*& file) {
    const std::string found = findFileName(name);
    int descriptor = open(found.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0) {
        off_t length = 0;
        if (!regularFile(descriptor, length)) {
            close(descriptor);
            return ErrorUnableToWrite;
        }
        file = newFileState(descriptor, true);
        if (!file) {
            close(descriptor);
            return ErrorOutOfMemory;
        }
        file->lengthBefore = length;
        return ErrorNone;
    }
    if (errno != ENOENT) {
        const std::uint16_t code = codeFor(errno, OpenFailures, ErrorUnableToWrite);
        return code == ErrorFileNotFound ? ErrorUnableToWrite : code;
    }
    // None there (or a link to nothing): a new file, to be given the name asked for.
    if (std::strlen(name) >= sizeof SoundFile::publishAs) return ErrorInvalidPath;
    file = newFileState(-1, true);
    if (!file) return ErrorOutOfMemory;
    descriptor = newHiddenFile(name, *file);
    if (descriptor < 0) {
        const std::uint16_t code = codeFor(errno, OpenFailures, ErrorUnableToWrite);
        delete file;
        file = nullptr;
        return code == ErrorFileNotFound ? ErrorUnableToWrite : code;
    }
    file->descriptor = descriptor;
    std::strcpy(file->publishAs, name);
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
    while (bytes > 0) {
        // More than the state holds (never for MIDAS.CFG) goes out in parts.
        if (file->pendingBytes == file->pending.size()) {
            if (const std::uint16_t code = writePending(file)) return code;
        }
        const std::uint32_t n = std::min<std::uint32_t>(bytes, std::uint32_t(file->pending.size()) - file->pendingBytes);
        std::memcpy(file->pending.data() + file->pendingBytes, at, n);
        file->pendingBytes += n;
        at += n;
        bytes -= n;
    }
    return ErrorNone;
}

std::uint16_t closeFile(SoundFile* file) {
    if (!file->writing) return release(file);
    std::uint16_t code = writePending(file);
    if (code == ErrorNone && file->publishAs[0]) code = publish(file);
    if (code != ErrorNone) {
        discardFile(file);
        return code;
    }
    const bool made = file->publishAs[0] != '\0';
    char madeName[PATH_MAX];
    std::strcpy(madeName, file->publishAs);
    code = release(file);
    if (code != ErrorNone && made) unlink(madeName); // the file system lost it: not made after all
    return code;
}

void discardFile(SoundFile* file) {
    // An existing file outgrown by a write that failed part-way gets its length back.
    if (!file->publishAs[0] && file->writeAt > file->lengthBefore) {
        [[maybe_unused]] const int ignored = ftruncate(file->descriptor, file->lengthBefore);
    }
    release(file);
}

void failNextFileStateAllocation() { failAllocation = true; }

void failNextFileWrite(int hostError) { failWriteWith = hostError; }

} // namespace sound
