// How the show's window starts, as the command line asks; set before the first mode set. A
// platform without a window (the page, the headless screen) has nothing to do with it.
#pragma once

namespace platform {

struct WindowStart {
    bool fullscreen = false; // desktop fullscreen from the first frame
};

void setWindowStart(const WindowStart& start);
const WindowStart& windowStart();

} // namespace platform
