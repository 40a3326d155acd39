// What the browser's in-memory file system lacks for the file layer (its host side is the POSIX
// one's portable way, platform/posix/host_files_posix.cpp): its permission mask starts as 777,
// which would give a new file no permissions at all; the program starts with a shell's 022
// instead. The page keeps the files in the browser's storage (storage_web.js).
#include "platform/web/web_platform.h"

#include <sys/stat.h>

namespace platform::web {

void prepareFiles() { umask(022); }

} // namespace platform::web
