// The host file operations' seams, in one record that each host's file operations consult
// (host_files_posix.cpp, host_files_windows.cpp); tests set it through
// platform/host_files_testing.h, whose calls are in host_files_testing.cpp, linked only into what
// calls them.
#pragma once

namespace platform {

struct FileSeams {
    bool portableOnly = false; // the host's faster steps turned off
    int failWriteWith = 0;     // the next write fails with the host's error for this POSIX error
};
extern FileSeams fileSeams;

} // namespace platform
