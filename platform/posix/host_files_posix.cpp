// Windows twin: platform/windows/host_files_windows.cpp.
// The host's file operations over POSIX files. Only regular files open: a folder, a FIFO (which
// would block the open for ever) or a device is refused. A replacement is a new private file in
// the folder of its name, made with the name's permissions and renamed over the name once
// complete and flushed, with the folder flushed after it, so the name holds exactly the bytes
// written, whole, whatever stood there (a longer file, a link to another file, a link to nothing).
//
// On Linux two faster steps are taken where the file system has them: the replacement is made
// with no name at all (O_TMPFILE) and named through /proc/self/fd only at its publication, so an
// interrupted save leaves nothing behind, and room for the bytes is reserved ahead of the write
// (fallocate); the program's own path comes from /proc/self/exe. Every other POSIX host, and a
// Linux file system without them, takes the portable way: a private name beside the name from
// the start, removed when the save fails; tests run both ways (host_files_testing.h).
#include "platform/host_files.h"

#include "platform/common/file_seams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <span>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#define VARTELIO_LINUX_FILE_STEPS 1
#else
#define VARTELIO_LINUX_FILE_STEPS 0
#endif

namespace platform {
namespace {

#if VARTELIO_LINUX_FILE_STEPS
bool linuxSteps() { return !fileSeams.portableOnly; }
#endif

struct HostError {
    int error;
    FileFault fault;
};

constexpr HostError Errors[] = {
    {ENOENT, FileFault::Missing},        {ENOTDIR, FileFault::Missing},     {EISDIR, FileFault::NotAFile},
    {ENOTEMPTY, FileFault::NotAFile},    {EEXIST, FileFault::NotAFile},     {EACCES, FileFault::Denied},
    {EPERM, FileFault::Denied},          {EROFS, FileFault::Denied},        {ETXTBSY, FileFault::Denied},
    {EBUSY, FileFault::Denied},          {EMFILE, FileFault::TooManyOpen},  {ENFILE, FileFault::TooManyOpen},
    {ENOSPC, FileFault::NoRoom},         {EDQUOT, FileFault::NoRoom},       {EFBIG, FileFault::NoRoom},
    {ENAMETOOLONG, FileFault::BadName},  {ELOOP, FileFault::BadName},       {ENOMEM, FileFault::NoMemory},
    {EIO, FileFault::DeviceError},
};

FileFault faultFor(int error) {
    for (const HostError& each : std::span(Errors))
        if (each.error == error) return each.fault;
    return FileFault::Other;
}

FileFault lastFault() { return faultFor(errno); }

int descriptorOf(const HostFile& file) { return static_cast<int>(file.handle); }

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
bool folderGone(const std::string& name) {
    struct stat info {};
    if (stat(folderOf(name).c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
    return S_ISDIR(info.st_mode) && info.st_nlink == 0;
}

// A failure of an operation on `name`, FolderGone when that is why.
FileFault faultAt(const std::string& name, int error) {
    return folderGone(name) ? FileFault::FolderGone : faultFor(error);
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0644 & ~mask;
}

// What a replacement of `name` may take the place of (checkReplaceable), and the permissions it
// then gets: a new file's, or those of the regular file it replaces, with read and write always
// for its owner, since an unreadable file is what brings the setup back.
FileFault placeFor(const std::string& name, mode_t& mode) {
    mode = newFileMode();
    if (folderGone(name)) return FileFault::FolderGone;
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) return errno == ENOENT ? FileFault::None : lastFault();
    if (S_ISLNK(info.st_mode)) {
        struct stat target {};
        return stat(name.c_str(), &target) == 0 && !S_ISREG(target.st_mode) ? FileFault::NotAFile : FileFault::None;
    }
    if (!S_ISREG(info.st_mode)) return FileFault::NotAFile;
    if (access(name.c_str(), W_OK) != 0) return lastFault();
    mode = (info.st_mode & 0777) | S_IRUSR | S_IWUSR;
    return FileFault::None;
}

// A name for a private file beside `name`: hidden, told apart by the process and the attempt.
std::string privateNameFor(const std::string& name, int attempt) {
    const std::string folder = folderOf(name);
    const std::string prefix = folder == "." ? "" : folder == "/" ? "/" : folder + "/";
    return prefix + "." + baseOf(name) + "-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

// A new file under a private name beside `name`. Answers the descriptor, or -1 with errno.
int newNamedFile(HostFile& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.privateName = privateNameFor(file.publishAs, attempt);
        const int named = open(file.privateName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (named >= 0 || errno != EEXIST) {
            if (named < 0) file.privateName.clear();
            return named;
        }
    }
    file.privateName.clear();
    errno = EEXIST;
    return -1;
}

// A new file with no name in the folder of `name` where the file system has such files, else a
// named one.
int newPrivateFile(HostFile& file) {
#if VARTELIO_LINUX_FILE_STEPS
    if (linuxSteps()) {
        const int unnamed = open(folderOf(file.publishAs).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
    }
#endif
    return newNamedFile(file);
}

// A file with no name gets a private one, which the rename then moves to its real name.
int namePrivately(HostFile& file) {
#if VARTELIO_LINUX_FILE_STEPS
    const std::string self = "/proc/self/fd/" + std::to_string(descriptorOf(file));
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.privateName = privateNameFor(file.publishAs, attempt);
        int linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.privateName.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT && !folderGone(file.publishAs)) // no /proc
            linked = linkat(descriptorOf(file), "", AT_FDCWD, file.privateName.c_str(), AT_EMPTY_PATH);
        if (linked == 0) return 0;
        if (errno != EEXIST) break;
    }
#else
    errno = EINVAL;
#endif
    file.privateName.clear();
    return -1;
}

} // namespace

bool hostHasFasterFileSteps() { return VARTELIO_LINUX_FILE_STEPS; }

bool nameHasFolder(const char* name) { return std::strchr(name, '/') != nullptr; }

bool listCurrentFolder(std::vector<std::string>& names) {
    DIR* directory = opendir(".");
    if (!directory) return false;
    while (const dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
    closedir(directory);
    return true;
}

FileFault openRegularFile(const char* name, HostFile& file) {
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return lastFault();
    // From now on read blocking like any other file (it was opened without waiting, so that a
    // FIFO could be refused instead of waited on).
    struct stat info {};
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return FileFault::NotAFile;
    }
    file.handle = descriptor;
    return FileFault::None;
}

FileFault readHostFile(HostFile& file, void* buffer, std::uint32_t bytes, std::uint32_t& got) {
    for (;;) {
        const ssize_t n = read(descriptorOf(file), buffer, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastFault();
        got = static_cast<std::uint32_t>(n);
        return FileFault::None;
    }
}

FileFault checkReplaceable(const char* name) {
    mode_t mode = 0;
    return placeFor(name, mode);
}

FileFault createReplacement(const char* name, HostFile& file) {
    mode_t mode = 0;
    if (const FileFault fault = placeFor(name, mode); fault != FileFault::None) return fault;
    file.publishAs = name;
    const int descriptor = newPrivateFile(file);
    if (descriptor < 0) return faultAt(file.publishAs, errno);
    file.handle = descriptor;
    fchmod(descriptor, mode);
    return FileFault::None;
}

FileFault reserveRoom(HostFile& file, std::uint64_t end) {
    // A file-size limit below the end would end the program at the write (SIGXFSZ).
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && end > limit.rlim_cur)
        return FileFault::NoRoom;
#if VARTELIO_LINUX_FILE_STEPS
    if (linuxSteps() && fallocate(descriptorOf(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(end)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return lastFault();
#else
    (void)file;
#endif
    return FileFault::None;
}

FileFault writeHostFile(HostFile& file, const void* buffer, std::uint32_t bytes, std::uint64_t at,
                        std::uint32_t& wrote) {
    if (fileSeams.failWriteWith) {
        const int error = fileSeams.failWriteWith;
        fileSeams.failWriteWith = 0;
        return faultFor(error);
    }
    for (;;) {
        const ssize_t n = pwrite(descriptorOf(file), buffer, bytes, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastFault();
        wrote = static_cast<std::uint32_t>(n);
        return FileFault::None;
    }
}

FileFault flushHostFile(HostFile& file) {
    while (fsync(descriptorOf(file)) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return FileFault::None; // a file system that keeps nothing to flush
        return lastFault();
    }
    return FileFault::None;
}

// Signals wait meanwhile, so that an interrupt between the naming and the rename cannot leave the
// private name behind.
FileFault publishReplacement(HostFile& file) {
    sigset_t all{}, before{};
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int error = 0;
    bool closeFailed = false;
    if (file.privateName.empty() && namePrivately(file) != 0) {
        error = errno;
    } else {
        closeFailed = close(descriptorOf(file)) != 0;
        file.handle = -1;
        if (!closeFailed && rename(file.privateName.c_str(), file.publishAs.c_str()) == 0) file.privateName.clear();
        else if (!closeFailed) error = errno;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (closeFailed) return FileFault::DeviceError;
    if (error) return faultAt(file.publishAs, error);
    // The rename itself reaches the disk with the folder, where the folder can be flushed.
    const int folder = open(folderOf(file.publishAs).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return FileFault::None;
}

FileFault closeHostFile(HostFile& file) {
    const int result = file.handle >= 0 ? close(descriptorOf(file)) : 0;
    file.handle = -1;
    if (!file.privateName.empty()) unlink(file.privateName.c_str());
    file.privateName.clear();
    return result == 0 ? FileFault::None : FileFault::DeviceError;
}

std::string programPath() {
#if VARTELIO_LINUX_FILE_STEPS
    if (linuxSteps()) {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof path) return std::string(path, static_cast<std::size_t>(n));
    }
#endif
    return {};
}

} // namespace platform
