// The host's file operations under the kit's file layer (sound/files.cpp), which keeps the DOS
// side's rules: names found whatever their case, what each failure means to the program, the
// keep-back of written bytes and the order of a save. Each host answers in the few terms below;
// platform/posix/host_files_posix.cpp and platform/windows/host_files_windows.cpp implement it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Why an operation failed, in terms every host can say.
enum class FileFault : std::uint8_t {
    None,
    Missing,     // nothing there (a link to nothing too), or a folder of the path is not there
    NotAFile,    // a folder, a FIFO, a device or a pipe stands there
    Denied,      // no permission, read-only, or held by another program
    TooManyOpen, // no file handle left
    NoRoom,      // a full disk, a quota, a file-size limit
    BadName,     // too long, a loop of links, characters the host refuses
    NoMemory,
    FolderGone,  // the folder itself has been removed
    DeviceError, // the disk did not take or give the bytes (an input/output error, a failed close)
    Other,
};

// An open file of the host. A replacement (createReplacement) is a new private file that takes
// over `publishAs` at its publication; until then it has `privateName`, or no name at all where
// the host makes files without one.
struct HostFile {
    std::intptr_t handle = -1;
    std::string privateName;
    std::string publishAs;
};

// Whether `name` holds a folder part (then it is taken as given, not looked up).
bool nameHasFolder(const char* name);
// The entries of the current folder; false when it cannot be read.
bool listCurrentFolder(std::vector<std::string>& names);

// A regular file opened for reading (without blocking on a FIFO): NotAFile for anything else.
FileFault openRegularFile(const char* name, HostFile& file);
// Up to `bytes` bytes into `buffer`; `got` is 0 at the end of the file.
FileFault readHostFile(HostFile& file, void* buffer, std::uint32_t bytes, std::uint32_t& got);

// Whether a replacement could take the place of what holds `name`: nothing, a regular file this
// user may replace, or a link (which is replaced, never written through; NotAFile when it leads
// to no regular file).
FileFault checkReplaceable(const char* name);
// A new, empty replacement for `name` beside it, with the permissions of the file it replaces.
FileFault createReplacement(const char* name, HostFile& file);
// Room for the file to reach `end` bytes, so that writes up to there do not fail part-way.
FileFault reserveRoom(HostFile& file, std::uint64_t end);
// Up to `bytes` bytes at offset `at`; `wrote` is how many were taken.
FileFault writeHostFile(HostFile& file, const void* buffer, std::uint32_t bytes, std::uint64_t at,
                        std::uint32_t& wrote);
// The file's bytes on the disk.
FileFault flushHostFile(HostFile& file);
// The complete replacement, closed, takes its name over whatever holds it then, in one step that
// reaches the disk: the file there, or a link, is replaced whole.
FileFault publishReplacement(HostFile& file);
// Closes the file (if still open) and removes a replacement that was not published.
FileFault closeHostFile(HostFile& file);

// The path of the running program, "" where the host cannot say.
std::string programPath();

// Whether this host has faster steps beside the portable way (Linux: a file with no name until it
// is published, /proc, room reserved ahead).
bool hostHasFasterFileSteps();

} // namespace platform
