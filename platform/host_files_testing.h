// The host file operations' seams for tests: the host's faster steps turned off, so that the
// portable way is tested on the same host, and a write the host refuses.
#pragma once

namespace platform {

// Only the portable way from now on (true), or the faster steps again where the host has them.
void useOnlyPortableFileSteps(bool portable);
// The next write to a file fails with the host's error for the POSIX error `posixError`.
void failNextHostWrite(int posixError);

} // namespace platform
