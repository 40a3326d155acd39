// The VGA on a canvas. Mode 13h shows video memory through the DAC; mode 3 shows the text screen.
// The retrace wait sleeps (the browser runs meanwhile) until the next 70.086 Hz retrace on the
// page's clock, then takes the frame of that retrace; the page puts the latest one on the canvas
// at its own refresh. In deterministic mode the wait advances virtual time by one period instead.
#include "platform/monotonic_clock.h"
#include "platform/time_of_day.h"
#include "platform/display.h"
#include "platform/keyboard.h"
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

// Mode last set.
std::uint8_t mode = ModeText;
// Page time of the mode set; retrace k starts retraceStartNs(k) after it.
std::uint64_t epochNs = 0;
// Retraces waited for since the page started (virtual time counts them).
std::uint64_t retraces = 0;
// The retrace the last wait returned at, counted from the mode set: a timer that wakes the
// wait a little early must not let the next wait take the same retrace again.
std::uint64_t lastRetrace = 0;
// What the canvas was last given, to skip converting a frame that did not change.
vga::ShownScreen shown;
// The frame in canvas form.
std::array<std::uint8_t, ScreenBytes * 4> rgba{};
// Deterministic mode: page time of the last turn given to the browser.
double lastYieldMs = 0;
// Deterministic mode gives the browser a turn at least this often, so the page stays alive.
constexpr double YieldEveryMs = 8;

std::uint64_t pageNs() { return std::uint64_t(web_now_ms() * 1e6); }

void showFrame() {
    if (!vga::changedSince(shown)) return;
    vga::remember(shown);
    std::uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t r = dacTo8Bit(shown.dac[i * 3]), g = dacTo8Bit(shown.dac[i * 3 + 1]),
                            b = dacTo8Bit(shown.dac[i * 3 + 2]);
        palette[i] = r | g << 8 | b << 16 | 0xFF000000u; // RGBA in memory order
    }
    auto* out = reinterpret_cast<std::uint32_t*>(rgba.data());
    for (int i = 0; i < ScreenBytes; ++i) out[i] = palette[shown.memory[std::size_t(i)]];
    web_present(rgba.data(), ScreenWidth, ScreenHeight, -1, 0, 0);
}

void waitVirtual() {
    ++retraces;
    web::serviceAudio(retraceStartNs(retraces));
    if (mode == ModeGraphics) showFrame();
    if (web_hold_wanted(double(retraces))) {
        web_hold(double(retraces));
        lastYieldMs = web_now_ms();
    } else if (web_now_ms() - lastYieldMs >= YieldEveryMs) {
        web_yield();
        lastYieldMs = web_now_ms();
    }
}

} // namespace

namespace web {

bool deterministic() {
    static const bool on = web_deterministic() != 0;
    return on;
}

std::uint64_t retraceCount() { return retraces; }

std::uint8_t currentMode() { return mode; }

} // namespace web

void setMode(std::uint8_t newMode) {
    mode = newMode;
    if (newMode == ModeGraphics) {
        vga::setGraphicsModeState();
        shown.valid = false;
        epochNs = monotonicNs();
        lastRetrace = 0;
        showFrame();
    } else {
        text::setTextModeState();
        web::showTextScreen();
    }
}

void waitVerticalRetrace() {
    if (web::deterministic()) {
        waitVirtual();
        return;
    }
    // The first retrace start strictly after now: called during a retrace, that one is let go.
    const std::uint64_t since = monotonicNs() - epochNs;
    std::uint64_t k = since * DotClockHz / (DotsPerFrame * 1'000'000'000ull);
    while (retraceStartNs(k) <= since) ++k;
    if (k <= lastRetrace) k = lastRetrace + 1;
    lastRetrace = k;
    web_sleep_until(double(epochNs + retraceStartNs(k)) / 1e6);
    ++retraces;
    web::serviceAudio(monotonicNs());
    if (mode == ModeGraphics) showFrame();
}

std::uint64_t monotonicNs() { return web::deterministic() ? retraceStartNs(retraces) : pageNs(); }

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

bool escDown() { return web_esc_down() != 0; }

} // namespace platform
