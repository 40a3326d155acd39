// The keyboard controller's data port as the show uses it: is Esc down at this moment? And, for
// the notice before the show, is any key down?
#pragma once

namespace platform {

// True while Esc is held in the show's window (or its close button was used). Waits for nothing
// and takes no key away from anyone.
bool escDown();

// True while any key is held in the show's window. Waits for nothing and takes no key away.
bool anyKeyDown();

} // namespace platform
