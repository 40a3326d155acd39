// The headless screen: video memory and DAC in memory, a retrace wait that advances virtual time
// by exactly one period and returns at once, and scripted Esc. Tests and the capture tool read it.
#include "platform/monotonic_clock.h"
#include "platform/time_of_day.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "platform/headless/virtual_audio.h"
#include "platform/keyboard.h"
#include "platform/common/vga_state.h"
#include "platform/common/virtual_time.h"

#include <array>
#include <cstring>

namespace platform {
namespace {

// The headless screen, keyboard and clock: one record, put back to its start by reset(). Only the
// main loop touches it (the retrace wait, Esc queries, the tests' controls).
struct HeadlessScreen {
    std::uint8_t mode = ModeText; // mode last set: 3 (text) until a mode 13h set
    std::uint64_t retraces = 0;   // retraces started since reset; virtual time is the start of the last one
    // escDown calls so far, and the call / time from which Esc reads as down.
    std::uint64_t escCalls = 0;
    std::uint64_t escFromCall = UINT64_MAX;
    std::uint64_t escFromTime = UINT64_MAX;
    // Who is told when time moves and when a retrace shows the screen.
    headless::TimeListener timeListener = nullptr;
    void* timeListenerUser = nullptr;
    headless::RetraceObserver retraceObserver = nullptr;
    void* retraceObserverUser = nullptr;
};
HeadlessScreen screen;

} // namespace

bool setMode(std::uint8_t newMode) {
    screen.mode = newMode;
    if (newMode == ModeGraphics) vga::setGraphicsModeState();
    return true;
}

void waitVerticalRetrace() {
    const std::uint64_t nowNs = retraceStartNs(++screen.retraces);
    headless::advanceVirtualAudio(nowNs);
    if (screen.timeListener) screen.timeListener(screen.timeListenerUser, nowNs);
    if (screen.retraceObserver) screen.retraceObserver(screen.retraceObserverUser, vga::memory().data(), vga::dac().data());
}

std::uint64_t monotonicNs() { return retraceStartNs(screen.retraces); }

std::uint32_t timeOfDaySeed() { return virtualTimeOfDaySeed(monotonicNs()); }

bool escDown() {
    const std::uint64_t call = screen.escCalls++;
    return call >= screen.escFromCall || monotonicNs() >= screen.escFromTime;
}

namespace headless {

void reset() {
    screen = {};
    vga::memory().fill(0);
    vga::dac().fill(0);
    resetVirtualAudio();
    resetConsole();
}

std::uint8_t currentMode() { return screen.mode; }
std::uint64_t retraceCount() { return screen.retraces; }
const std::uint8_t* dacTable() { return vga::dac().data(); }
void pressEscFromQuery(std::uint64_t n) { screen.escFromCall = n; }
void pressEscFromTimeNs(std::uint64_t t) { screen.escFromTime = t; }
std::uint64_t escQueries() { return screen.escCalls; }

void setTimeListener(TimeListener listener, void* user) {
    screen.timeListener = listener;
    screen.timeListenerUser = user;
}

void setRetraceObserver(RetraceObserver observer, void* user) {
    screen.retraceObserver = observer;
    screen.retraceObserverUser = user;
}

} // namespace headless
} // namespace platform
