// The file layer over POSIX files. DOS names are not case-sensitive, so a name is looked up in
// the current directory whatever its case. Only regular files open: a folder, a FIFO (which would
// block the open for ever) or a device is refused. A file is never written in place: what is
// written goes into a new private file in the same folder (one with no name, where the file system
// has them), kept back until the close, when room for it is made sure of, it is written and
// flushed, and then renamed over the name. So the name ends up holding exactly the bytes written,
// whole, whatever stood there (a longer file, a link to another file, a link to nothing), and a
// save that fails, or loses a race, leaves what was there and no file of its own.
#include "sound/files.h"

#include "sound/errors.h"
#include "sound/files_testing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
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
    // A file being written: the name it takes over at the close, and the private name it has
    // until then (empty while it has none).
    char publishAs[PATH_MAX];
    char privateName[PATH_MAX];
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

// What renaming a complete new file over its name can meet.
constexpr HostFailure PublishFailures[] = {
    {EISDIR, ErrorUnableToWrite}, {ENOTEMPTY, ErrorUnableToWrite}, {EEXIST, ErrorUnableToWrite},
    {ENOSPC, ErrorDiskFull},      {EDQUOT, ErrorDiskFull},         {EACCES, ErrorAccessDenied},
    {EPERM, ErrorAccessDenied},   {EROFS, ErrorAccessDenied},      {EBUSY, ErrorAccessDenied},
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
    file->publishAs[0] = '\0';
    file->privateName[0] = '\0';
    return file;
}

// A regular file, from now on read and written blocking like any other (it was opened without
// waiting, so that a FIFO could be refused instead of waited on).
bool regularFile(int descriptor) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The folder a new file of `name` goes into, and the name within it.
std::string folderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string baseOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The folder has been removed under the program (the current folder deleted from another
// shell): it can hold no new file, which the host reports as a missing file or a refusal.
bool folderGone(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
    return S_ISDIR(info.st_mode) && info.st_nlink == 0;
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0644 & ~mask;
}

// Whether a new file may take the place of what holds `name`, and the permissions it then gets.
// Nothing there, or a link (a link is replaced, never followed for the write; one that leads to
// a folder, a FIFO or a device is refused as that thing would be): a new file's permissions. A
// regular file this user may write: its own permissions, and always read and write for its owner,
// since an unreadable file is what brings the setup back. Anything else there is no file.
std::uint16_t placeFor(const std::string& name, mode_t& mode) {
    mode = newFileMode();
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) return errno == ENOENT ? ErrorNone : codeFor(errno, OpenFailures, ErrorUnableToWrite);
    if (S_ISLNK(info.st_mode)) {
        struct stat target {};
        return stat(name.c_str(), &target) == 0 && !S_ISREG(target.st_mode) ? ErrorUnableToOpen : ErrorNone;
    }
    if (!S_ISREG(info.st_mode)) return ErrorUnableToOpen;
    if (access(name.c_str(), W_OK) != 0) return codeFor(errno, OpenFailures, ErrorUnableToWrite);
    mode = (info.st_mode & 0777) | S_IRUSR | S_IWUSR;
    return ErrorNone;
}

// A name for a private file beside `name`: hidden, told apart by the process and the attempt.
bool privateNameFor(const std::string& name, int attempt, char (&out)[PATH_MAX]) {
    const std::string folder = folderOf(name);
    const int n = std::snprintf(out, sizeof out, "%s%s.%s-%ld-%d", folder == "." ? "" : folder.c_str(),
                                folder == "." || folder == "/" ? "" : "/", baseOf(name).c_str(), long(getpid()), attempt);
    return n > 0 && std::size_t(n) < sizeof out;
}

// What may take the place of `name` (above), said for the start-up's check and the save alike.
std::uint16_t checkPlace(const std::string& name, mode_t& mode) {
    if (folderGone(folderOf(name))) return ErrorInvalidPath;
    const std::uint16_t code = placeFor(name, mode);
    return code == ErrorFileNotFound ? ErrorUnableToWrite : code;
}

// A new, empty file with no name in the folder of `name`, or where the folder's file system has
// no such files, one under a private name beside it. Answers the descriptor, or -1 with errno.
int newPrivateFile(const std::string& name, SoundFile& state) {
    const std::string folder = folderOf(name);
    const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!privateNameFor(name, attempt, state.privateName)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int named = open(state.privateName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (named >= 0 || errno != EEXIST) {
            if (named < 0) state.privateName[0] = '\0';
            return named;
        }
    }
    state.privateName[0] = '\0';
    errno = EEXIST;
    return -1;
}

// A write of the file up to `end` cannot fail part-way for want of room: a file-size limit below
// it, or a disk without the room, refuses it before anything is written.
std::uint16_t makeRoom(const SoundFile& file, off_t end) {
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

// The file's bytes are on the disk before its name says it holds them.
std::uint16_t flush(const SoundFile& file) {
    while (fsync(file.descriptor) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return ErrorNone; // a file system that keeps nothing to flush
        return codeFor(errno, WriteFailures, ErrorInvalidFileHandle);
    }
    return ErrorNone;
}

// A file with no name gets a private one, which the rename then takes over to its real name.
int namePrivately(SoundFile* file) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file->descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!privateNameFor(file->publishAs, attempt, file->privateName)) {
            errno = ENAMETOOLONG;
            break;
        }
        int linked = linkat(AT_FDCWD, self, AT_FDCWD, file->privateName, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT && !folderGone(folderOf(file->publishAs))) // no /proc
            linked = linkat(file->descriptor, "", AT_FDCWD, file->privateName, AT_EMPTY_PATH);
        if (linked == 0) return 0;
        if (errno != EEXIST) break;
    }
    file->privateName[0] = '\0';
    return -1;
}

// The complete file is closed and takes its name, whatever holds it: the rename replaces it
// whole, and of two saves that meet the one that came last stays. Signals wait meanwhile, so that
// an interrupt between the naming and the rename cannot leave the private name behind.
std::uint16_t publish(SoundFile* file) {
    sigset_t all{}, before{};
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    std::uint16_t code = ErrorNone;
    if (!file->privateName[0] && namePrivately(file) != 0) {
        code = codeFor(errno, PublishFailures, ErrorUnableToWrite);
    } else {
        const int closed = close(file->descriptor);
        file->descriptor = -1;
        if (closed != 0) code = ErrorInvalidFileHandle;
        else if (rename(file->privateName, file->publishAs) == 0) file->privateName[0] = '\0'; // its own name now
        else code = codeFor(errno, PublishFailures, ErrorUnableToWrite);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (code != ErrorNone) return folderGone(folderOf(file->publishAs)) ? ErrorInvalidPath : code;
    // The rename itself reaches the disk with the folder, where the folder can be flushed.
    const int folder = open(folderOf(file->publishAs).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return ErrorNone;
}

// Closes the descriptor, gives back the private name and the state.
std::uint16_t release(SoundFile* file) {
    const int result = file->descriptor >= 0 ? close(file->descriptor) : 0;
    if (file->privateName[0]) unlink(file->privateName);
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
    if (!regularFile(descriptor)) {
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

std::uint16_t checkPlaceForWriting(const char* name) {
    mode_t mode = 0;
    return checkPlace(findFileName(name), mode);
}

std::uint16_t openFileForWriting(const char* name, SoundFile*& file) {
    const std::string found = findFileName(name);
    if (found.size() >= sizeof SoundFile::publishAs) return ErrorInvalidPath;
    mode_t mode = 0;
    if (const std::uint16_t code = checkPlace(found, mode)) return code == ErrorUnableToOpen ? ErrorUnableToWrite : code;
    file = newFileState(-1, true);
    if (!file) return ErrorOutOfMemory;
    const int descriptor = newPrivateFile(found, *file);
    if (descriptor < 0) {
        const int error = errno;
        delete file;
        file = nullptr;
        if (folderGone(folderOf(found))) return ErrorInvalidPath;
        const std::uint16_t code = codeFor(error, OpenFailures, ErrorUnableToWrite);
        return code == ErrorFileNotFound ? ErrorUnableToWrite : code;
    }
    file->descriptor = descriptor;
    fchmod(descriptor, mode);
    std::strcpy(file->publishAs, found.c_str());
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
    if (code == ErrorNone) code = flush(*file);
    if (code == ErrorNone) code = publish(file);
    if (code != ErrorNone) {
        discardFile(file);
        return code;
    }
    return release(file);
}

void discardFile(SoundFile* file) { release(file); }

void failNextFileStateAllocation() { failAllocation = true; }

void failNextFileWrite(int hostError) { failWriteWith = hostError; }

} // namespace sound
