// The VGA on a canvas. Mode 13h shows video memory through the DAC; mode 3 shows the text screen.
// The retrace wait sleeps (the browser runs meanwhile) until the next 70.086 Hz retrace on the
// page's clock, woken at the page's animation frame, then takes the frame of that retrace (and of
// any begun since, at once); the page puts the latest one on the canvas in that frame. In
// deterministic mode the wait advances virtual time by one period instead, as it does in either
// mode while a seek rebuilds the show unseen (virtual time from the music's start), after which
// the page's clock goes on from the moment reached.
#include "platform/monotonic_clock.h"
#include "platform/time_of_day.h"
#include "platform/display.h"
#include "platform/window.h"
#include "platform/player.h"
#include "platform/keyboard.h"
#include "platform/common/retrace.h"
#include "platform/common/text_state.h"
#include "platform/common/vga_state.h"
#include "platform/common/virtual_time.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_platform.h"

#include <array>
#include <ctime>
#include <sys/time.h>

namespace platform {
namespace {

// The canvas screen and the page's clock, for the whole run. Only the main loop touches it: the
// page runs between the program's waits, not beside them.
struct CanvasScreen {
    std::uint8_t mode = ModeText; // mode last set
    std::uint64_t epochNs = 0;    // page time of the mode set; retrace k starts retraceStartNs(k) after it
    std::uint64_t retraces = 0;   // retraces waited for since the page started (virtual time counts them)
    // The retrace the last wait returned at, counted from the mode set: a timer that wakes the
    // wait a little early must not let the next wait take the same retrace again.
    std::uint64_t lastRetrace = 0;
    vga::ShownScreen shown; // what the canvas was last given, to skip converting a frame that did not change
    std::array<std::uint8_t, ScreenBytes * 4> rgba{}; // the frame in canvas form
    double lastYieldMs = 0; // deterministic mode: page time of the last turn given to the browser
    // A seek's rebuild: retrace waits return at once, one period apart, nothing shown. In real time
    // the retrace reached counts from the mode set, as lastRetrace does.
    bool virtualTime = false;
    std::uint64_t virtualRetrace = 0;
    // Added to the page's clock: where a rebuild left the show's time against the page's.
    std::int64_t clockShiftNs = 0;
};
CanvasScreen screen;

// Deterministic mode gives the browser a turn at least this often, so the page stays alive.
constexpr double YieldEveryMs = 8;

// The most retraces a wait takes at once, begun before it (three display frames at 60 Hz span
// about four retraces).
constexpr std::uint64_t CatchUpRetraces = 4;

std::uint64_t pageNs() { return std::uint64_t(std::int64_t(web_now_ms() * 1e6) + screen.clockShiftNs); }

// A retrace of a rebuild: time moves one period on, the sound is pulled to it and dropped.
void waitUnseen() {
    if (web::deterministic()) {
        ++screen.retraces;
        web::serviceAudio(retraceStartNs(screen.retraces));
        return;
    }
    ++screen.virtualRetrace;
    web::serviceAudio(screen.epochNs + retraceStartNs(screen.virtualRetrace));
}

void showFrame() {
    if (!vga::changedSince(screen.shown)) return;
    vga::remember(screen.shown);
    std::uint32_t palette[256];
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t r = dacTo8Bit(screen.shown.dac[i * 3]), g = dacTo8Bit(screen.shown.dac[i * 3 + 1]),
                            b = dacTo8Bit(screen.shown.dac[i * 3 + 2]);
        palette[i] = r | g << 8 | b << 16 | 0xFF000000u; // RGBA in memory order
    }
    auto* out = reinterpret_cast<std::uint32_t*>(screen.rgba.data());
    for (int i = 0; i < ScreenBytes; ++i) out[i] = palette[screen.shown.memory[std::size_t(i)]];
    web_present(screen.rgba.data(), ScreenWidth, ScreenHeight, -1, 0, 0);
}

void waitVirtual() {
    ++screen.retraces;
    web::serviceAudio(retraceStartNs(screen.retraces));
    if (screen.mode == ModeGraphics) showFrame();
    if (web_hold_wanted(double(screen.retraces))) {
        web_hold(double(screen.retraces));
        screen.lastYieldMs = web_now_ms();
    } else if (web_now_ms() - screen.lastYieldMs >= YieldEveryMs) {
        web_yield();
        screen.lastYieldMs = web_now_ms();
    }
}

} // namespace

namespace web {

bool deterministic() {
    static const bool on = web_deterministic() != 0;
    return on;
}

std::uint64_t retraceCount() { return screen.retraces; }

std::uint8_t currentMode() { return screen.mode; }

} // namespace web

bool setMode(std::uint8_t newMode) {
    screen.mode = newMode;
    if (newMode == ModeGraphics) {
        vga::setGraphicsModeState();
        screen.shown.valid = false;
        screen.epochNs = monotonicNs();
        screen.lastRetrace = 0;
        showFrame();
    } else {
        text::setTextModeState();
        web::showTextScreen();
    }
    return true;
}

void waitVerticalRetrace() {
    if (screen.virtualTime) {
        waitUnseen();
        return;
    }
    if (web::deterministic()) {
        waitVirtual();
        return;
    }
    // The page wakes the program at its animation frames, a little after a retrace began: the
    // retraces begun since are taken at once, one a wait, without giving the browser a turn. A
    // program further behind than a few lets them go and waits for the next, as a late timer did.
    const std::uint64_t next = firstRetraceAfter(monotonicNs() - screen.epochNs);
    std::uint64_t k = screen.lastRetrace + 1;
    if (k + CatchUpRetraces < next) k = next;
    screen.lastRetrace = k;
    if (k >= next) web_sleep_until(double(std::int64_t(screen.epochNs + retraceStartNs(k)) - screen.clockShiftNs) / 1e6);
    ++screen.retraces;
    web::serviceAudio(monotonicNs());
    if (screen.mode == ModeGraphics) showFrame();
}

std::uint64_t monotonicNs() {
    if (web::deterministic()) return retraceStartNs(screen.retraces);
    return screen.virtualTime ? screen.epochNs + retraceStartNs(screen.virtualRetrace) : pageNs();
}

void beginVirtualTime(std::uint64_t originNs) {
    if (web::deterministic()) screen.retraces = firstRetraceAfter(originNs) - 1;
    else screen.virtualRetrace = firstRetraceAfter(originNs - screen.epochNs) - 1;
    screen.virtualTime = true;
    web::setAudioUnseen(true);
}

void endVirtualTime() {
    if (!screen.virtualTime) return;
    if (!web::deterministic()) {
        // The page's clock goes on from the retrace the rebuild reached, the next wait at the next.
        const std::uint64_t reached = screen.epochNs + retraceStartNs(screen.virtualRetrace);
        screen.clockShiftNs += std::int64_t(reached) - std::int64_t(pageNs());
        screen.lastRetrace = screen.virtualRetrace;
    }
    screen.virtualTime = false;
    web::setAudioUnseen(false);
    // The moment reached is on the canvas at once, also for a show that stays paused there.
    if (screen.mode == ModeGraphics) showFrame();
}

bool inVirtualTime() { return screen.virtualTime; }

std::uint32_t timeOfDaySeed() {
    if (web::deterministic()) return virtualTimeOfDaySeed(monotonicNs());
    timeval now{};
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    return std::uint32_t(local.tm_hour) << 24 | std::uint32_t(local.tm_min) << 16 | std::uint32_t(local.tm_sec) << 8 |
           std::uint32_t(now.tv_usec / 10'000);
}

bool escPressed() { return web_esc_down() != 0; }

// The program's start on the page: its files are made as a shell would make them.
void setWindowStart(const WindowStart&) { web::prepareFiles(); }

} // namespace platform
