// What the browser's in-memory file system lacks for the file layer, given at the level of the C
// library it calls: it keeps no hard links, so a link is a copy under the new name (refused, as a
// link is, when the name is taken), and it makes no room ahead of a write, which it never needs:
// a file there grows in memory. Its permission mask starts as 777, which would give a new file no
// permissions at all; the program starts with a shell's 022 instead. The page keeps the files in
// the browser's storage (storage_web.js).
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set before the program's first file is made.
[[maybe_unused]] const mode_t startMask = umask(022);

} // namespace

extern "C" {

int link(const char* existing, const char* name) {
    const int from = open(existing, O_RDONLY | O_CLOEXEC);
    if (from < 0) return -1;
    const int to = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (to < 0) {
        const int error = errno;
        close(from);
        errno = error;
        return -1;
    }
    char chunk[4096];
    ssize_t n = 0;
    while ((n = read(from, chunk, sizeof chunk)) > 0) {
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = write(to, chunk + done, std::size_t(n - done));
            if (written <= 0) {
                n = -1;
                break;
            }
            done += written;
        }
        if (n < 0) break;
    }
    const int error = n < 0 ? errno : 0;
    close(from);
    if (close(to) != 0 || error) {
        unlink(name);
        errno = error ? error : EIO;
        return -1;
    }
    return 0;
}

int fallocate(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}
}
