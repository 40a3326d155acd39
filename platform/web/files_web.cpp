// What the browser's in-memory file system lacks for the file layer, given at the level of the C
// library it calls: it makes no room ahead of a write, which it never needs: a file there grows in
// memory. Its permission mask starts as 777, which would give a new file no permissions at all;
// the program starts with a shell's 022 instead. The page keeps the files in the browser's
// storage (storage_web.js).
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set before the program's first file is made.
[[maybe_unused]] const mode_t startMask = umask(022);

} // namespace

extern "C" {

int fallocate(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}
}
