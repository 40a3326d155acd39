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

// The head of Xlib's XErrorEvent, which this file reads without Xlib's headers.
struct XErrorHead {
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
constexpr unsigned char BadWindow = 3;

using ErrorHandler = int (*)(void* display, XErrorHead* error);

// The handler that was there before ours (SDL's safety net, or Xlib's default).
ErrorHandler& earlierErrorHandler() {
    static ErrorHandler earlier = nullptr;
    return earlier;
}

// A request about a window that is gone by the time the server reads it (SDL's hidden window of
// the renderer check, a window closed at the end) is answered with BadWindow; Xlib's default
// handler would end the program on it with exit code 1. Nothing is lost by letting it go; every
// other error goes to the handler before ours.
extern "C" int onXError(void* display, XErrorHead* error) {
    if (error && error->error_code == BadWindow) return 0;
    if (ErrorHandler earlier = earlierErrorHandler()) return earlier(display, error);
    return 0;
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

// Set before SDL starts its video, so that SDL keeps ours as the handler it puts back at its
// close, when its second connection's last errors are read (a wake-up sent to a window already
// closed). Xlib stays loaded for the run, as SDL loads it anyway on X11.
void letGoneWindowsPass() {
    if (!SDL_getenv("DISPLAY")) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
    if (!xlib) return;
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"))) {
        const ErrorHandler earlier = set(onXError);
        if (earlier != onXError) earlierErrorHandler() = earlier;
    }
}

} // namespace platform::sdl
