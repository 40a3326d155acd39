// Included first into the capture's and the tests' sources on Windows: the C runtime's POSIX
// names with the meanings they have on Linux. Every descriptor opened with O_CLOEXEC is binary
// (no CR LF translation) and not inherited by a child; access() has no execute bit to test.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#undef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#undef X_OK
#define X_OK 0

#ifdef __cplusplus
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <direct.h>
#include <process.h>

// A new folder from a pattern ending in XXXXXX, as on POSIX.
inline char* mkdtemp(char* pattern) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::size_t length = std::strlen(pattern);
        if (length < 6) break;
        static unsigned counter = 0;
        const unsigned long value = unsigned(_getpid()) * 7919ul + unsigned(std::clock()) + counter++ * 104729ul;
        char* at = pattern + length - 6;
        for (int i = 0; i < 6; ++i) at[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(value >> (i * 5)) % 36];
        if (_mkdir(pattern) == 0) return pattern;
        if (errno != EEXIST) return nullptr;
        std::memcpy(at, "XXXXXX", 6);
    }
    return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

// Windows folders hold no FIFOs.
inline int mkfifo(const char*, int) {
    errno = ENOSYS;
    return -1;
}
#endif

#ifdef __cplusplus
// No users on Windows in the POSIX sense: never the superuser, and no identity to change to.
inline unsigned getuid() { return 1000; }
inline int setuid(unsigned) {
    errno = ENOSYS;
    return -1;
}
inline int setgid(unsigned) {
    errno = ENOSYS;
    return -1;
}
#endif
