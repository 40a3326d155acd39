// How the show's window starts, as the command line asks; set before the first mode set. The page
// takes it and does nothing with it: its fullscreen is the page's own button.
#pragma once

namespace platform {

struct WindowStart {
    bool fullscreen = false; // desktop fullscreen from the first frame
};

void setWindowStart(const WindowStart& start);

} // namespace platform
