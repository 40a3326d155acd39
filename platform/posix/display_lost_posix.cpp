// Windows twin: platform/windows/display_lost_windows.cpp.
// The X server going away under the window (it ended, or closed the connection). Xlib calls its
// I/O error handler from inside the call that found out, and would end the program with exit(),
// whose handlers then wait on the dead connection for ever; it lets no handler return into the
// program.
#include "platform/sdl/display_lost.h"

#include "platform/audio.h"
#include "platform/textscreen.h"

#include <SDL.h>

#include <cstdio>
#include <string_view>

#include <dlfcn.h>
#include <unistd.h>

namespace platform::sdl {
namespace {

extern "C" int onDisplayLost(void*) {
    closeAudio();
    closeTextScreen();
    const char* x11 = SDL_getenv("DISPLAY");
    std::fflush(stdout);
    std::fprintf(stderr, "vartelio: the display was lost (the X server at \"%s\" closed the connection)\n", x11 ? x11 : "");
    std::fflush(stderr);
    _exit(1);
}

} // namespace

// Xlib is loaded by SDL itself; its handler is set only where SDL's window is on X11.
void watchForTheDisplayGoing() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11") return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using IoErrorHandler = int (*)(void* display);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(onDisplayLost);
    dlclose(xlib);
}

} // namespace platform::sdl
