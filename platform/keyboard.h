// The keyboard controller's data port as the show uses it: is Esc down at this moment?
#pragma once

namespace platform {

// True while Esc is held in the show's window (or its close button was used). Waits for nothing
// and takes no key away from anyone.
bool escDown();

} // namespace platform
