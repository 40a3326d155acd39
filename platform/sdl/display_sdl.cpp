// The VGA in an SDL2 window: mode 13h opens the window, the retrace wait sleeps until the next
// 70.086 Hz retrace on the steady clock and then shows video memory through the DAC. A frame that
// did not change is not drawn again, which keeps the idle show near 0% CPU.
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/player.h"
#include "platform/textscreen.h"
#include "platform/common/retrace.h"
#include "platform/common/vga_state.h"
#include "platform/sdl/display_lost.h"
#include "platform/sdl/key_watch.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/text_window.h"
#include "platform/sdl/virtual_time.h"
#include "platform/sdl/window_events.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <string_view>


namespace platform {
namespace {

constexpr int StartWidth = 960;   // the window opens at 4:3, three times the width
constexpr int StartHeight = 720;

// The window device, from the program's start to its end: the SDL window itself lives in the
// presenter, from a mode 13h set to the next mode 3. Only the main loop touches it (the mode sets,
// the retrace wait and the event pump it runs).
struct WindowDevice {
    std::uint8_t mode = ModeText; // mode last set
    vga::ShownScreen shown;       // what the window shows now, to skip a frame that did not change
    std::uint64_t epochNs = 0;    // steady-clock time of the mode set; retrace k starts retraceStartNs(k) after it
    bool closeRequested = false;  // the window's close button was used (it counts as Esc)
    sdl::KeyWatch keys;           // the presses since the keyboard's last tests
    bool sdlStarted = false;      // SDL is initialised, its shutdown registered for the program's end
    std::FILE* frameTrace = nullptr;           // timing trace for measurements (VARTELIO_FRAME_TRACE), or null
    std::uint64_t startedNs = sdl::steadyNs(); // about when the program started
    // Virtual time for a seek's rebuild: on, its time (from the music's start, one period a
    // retrace), and afterwards the steady clock's lead over the show's clock. The clock is read by
    // the audio thread too.
    std::atomic<bool> virtualOn{false};
    std::atomic<std::uint64_t> virtualNs{0};
    std::atomic<std::int64_t> shiftNs{0};
    std::uint64_t virtualOriginNs = 0;
    std::uint64_t virtualRetraces = 0;
    std::uint64_t mouseAskedNs = 0; // when a moving mouse last asked for the player's bar
};
WindowDevice device;

// The player's keys; keys held down repeat only for the volume.
struct PlayerKey {
    SDL_Keycode key;
    Command command;
    bool repeats;
};
constexpr PlayerKey PlayerKeys[] = {
    {SDLK_SPACE, Command::PauseToggle, false},   {SDLK_RIGHT, Command::NextScene, false},
    {SDLK_LEFT, Command::PreviousScene, false},  {SDLK_HOME, Command::Restart, false},
    {SDLK_PLUS, Command::VolumeUp, true},        {SDLK_EQUALS, Command::VolumeUp, true},
    {SDLK_KP_PLUS, Command::VolumeUp, true},     {SDLK_MINUS, Command::VolumeDown, true},
    {SDLK_KP_MINUS, Command::VolumeDown, true},  {SDLK_m, Command::MuteToggle, false},
    {SDLK_F12, Command::Screenshot, false},
};

// A moving mouse asks for the bar at most this often, so that it never fills the queue.
constexpr std::uint64_t MouseGapNs = 250'000'000;

// A key of the player or a mouse move, as a command in the player's queue; other events pass.
void takePlayerEvent(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        const std::uint64_t now = sdl::steadyNs();
        if (now - device.mouseAskedNs < MouseGapNs) return;
        device.mouseAskedNs = now;
        pushCommand({Command::ShowBar});
        return;
    }
    if (event.type != SDL_KEYDOWN || (event.key.keysym.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI))) return;
    const auto found = std::find_if(std::begin(PlayerKeys), std::end(PlayerKeys),
                                    [&](const PlayerKey& k) { return k.key == event.key.keysym.sym; });
    if (found == std::end(PlayerKeys) || (event.key.repeat && !found->repeats)) return;
    pushCommand({found->command});
}

void openFrameTrace() {
    const char* path = std::getenv("VARTELIO_FRAME_TRACE");
    if (!path || device.frameTrace) return;
    device.frameTrace = std::fopen(path, "w");
    if (device.frameTrace) std::fprintf(device.frameTrace, "start %llu\n", static_cast<unsigned long long>(device.startedNs));
}

} // namespace

namespace sdl {

void pumpWindowEvents() {
    if (!sdl::presenterOpen()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        sdl::watchKeyEvent(event);
        if (sdl::handleWindowEvent(event)) device.closeRequested = true;
        else if (device.mode == ModeGraphics) takePlayerEvent(event);
    }
}

void presentShown() {
    if (device.mode != ModeGraphics || !sdl::presenterOpen()) return;
    sdl::presentIndexed(vga::memory().data(), vga::dac().data());
    vga::remember(device.shown);
}

bool windowCloseRequested() { return device.closeRequested; }

KeyWatch& keyWatch() { return device.keys; }
std::uint64_t showClockNs() {
    if (device.virtualOn.load()) return device.virtualNs.load();
    return std::uint64_t(std::int64_t(steadyNs()) - device.shiftNs.load());
}

bool virtualTimeOn() { return device.virtualOn.load(); }

void virtualRetrace() {
    ++device.virtualRetraces;
    const std::uint64_t now = device.virtualOriginNs + retraceStartNs(device.virtualRetraces);
    device.virtualNs.store(now);
    advanceVirtualAudio(now);
}

} // namespace sdl

// A seek's rebuild: retrace waits return at once, one period apart from the music's start, and
// the clock answers that time; afterwards the steady clock goes on from it, shifted by the time
// the rebuild did not count.
void beginVirtualTime(std::uint64_t originNs) {
    device.virtualOriginNs = originNs;
    device.virtualRetraces = 0;
    device.virtualNs.store(originNs);
    device.virtualOn.store(true);
    sdl::beginVirtualAudio();
}

void endVirtualTime() {
    if (!device.virtualOn.load()) return;
    device.shiftNs.store(std::int64_t(sdl::steadyNs()) - std::int64_t(device.virtualNs.load()));
    device.virtualOn.store(false);
    sdl::endVirtualAudio();
}

bool inVirtualTime() { return device.virtualOn.load(); }

namespace {

// The one line a window that cannot open leaves; the mode set then answers false.
bool windowFailure() {
    std::fprintf(stderr, "vartelio: cannot open the show's window: %s\n", SDL_GetError());
    return false;
}

// Why no display answered: the sessions named by the environment that could not be reached, or
// that none is named.
void setNoDisplayError() {
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    std::string why;
    if (x11 && *x11) why = std::string("the X11 display \"") + x11 + "\" cannot be reached";
    if (wayland && *wayland)
        why += (why.empty() ? "" : " and ") + std::string("the Wayland display \"") + wayland + "\" cannot be reached";
    if (why.empty()) why = "no X11 or Wayland session found";
    SDL_SetError("no display is available (%s; SDL_VIDEODRIVER=offscreen runs without one)", why.c_str());
}

// SDL falls back to its invisible drivers when no display answers; the show only runs on them
// when they were asked for by name.
bool invisibleDriverNotAskedFor() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string_view name(driver);
    if (name != "offscreen" && name != "dummy") return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return !asked || std::string_view(asked).find(name) == std::string_view::npos;
}

} // namespace


bool setMode(std::uint8_t newMode) {
    if (newMode == ModeGraphics) {
        if (!device.sdlStarted) {
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
            if (SDL_Init(0) != 0) return windowFailure();
            std::atexit(SDL_Quit);
            device.sdlStarted = true;
        }
        const bool opening = !sdl::presenterOpen();
        if (opening) {
            // With no X11 or Wayland session, only the console (KMS/DRM) can show the window; not
            // probing the others keeps their complaints off the terminal.
            if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
            }
            sdl::letGoneWindowsPass();
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                setNoDisplayError();
                return windowFailure();
            }
            if (invisibleDriverNotAskedFor()) {
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                setNoDisplayError();
                return windowFailure();
            }
            if (!sdl::openPresenter("vartelio", StartWidth, StartHeight)) {
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                return windowFailure();
            }
            sdl::watchForTheDisplayGoing();
            openFrameTrace();
        }
        vga::setGraphicsModeState();
        device.shown.valid = false;
        device.closeRequested = false;
        sdl::startKeyWatch(opening);
        device.epochNs = sdl::steadyNs();
    } else if (sdl::presenterOpen() && !sdl::keepWindowForText()) {
        sdl::closePresenter();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    device.mode = newMode;
    sdl::noteModeSet(newMode);
    return true;
}

void waitVerticalRetrace() {
    // A rebuild behind a seek: nothing is shown and nothing waits.
    if (sdl::virtualTimeOn()) {
        sdl::virtualRetrace();
        return;
    }
    const std::uint64_t now = sdl::steadyNs();
    const std::uint64_t k = firstRetraceAfter(now > device.epochNs ? now - device.epochNs : 0);
    sdl::sleepUntilNs(device.epochNs + retraceStartNs(k));
    const std::uint64_t woke = sdl::steadyNs();
    sdl::pumpWindowEvents();
    if (device.mode != ModeGraphics || !sdl::presenterOpen()) return;
    const bool changed = vga::changedSince(device.shown);
    if (changed || sdl::presenterNeedsRedraw() || sdl::barChanged()) {
        sdl::presentIndexed(vga::memory().data(), vga::dac().data());
        vga::remember(device.shown);
    }
    // One line a retrace: when it was due, when the wait returned, whether it drew, when it finished.
    if (device.frameTrace) {
        std::fprintf(device.frameTrace, "%llu %llu %d %llu\n", static_cast<unsigned long long>(device.epochNs + retraceStartNs(k)),
                     static_cast<unsigned long long>(woke), changed ? 1 : 0, static_cast<unsigned long long>(sdl::steadyNs()));
    }
}

} // namespace platform
