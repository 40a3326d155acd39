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

// Mode last set: 3 (text) until a mode 13h set.
std::uint8_t mode = ModeText;
// Retraces that have started since reset; virtual time is the start of the last one.
std::uint64_t retraces = 0;
// escDown calls so far, and the call / time from which Esc reads as down.
std::uint64_t escCalls = 0;
std::uint64_t escFromCall = UINT64_MAX;
std::uint64_t escFromTime = UINT64_MAX;
// Some other key reads as down from this time until the next.
std::uint64_t keyFromTime = UINT64_MAX;
std::uint64_t keyUntilTime = UINT64_MAX;
// Who is told when time moves and when a retrace shows the screen.
headless::TimeListener timeListener = nullptr;
void* timeListenerUser = nullptr;
headless::RetraceObserver retraceObserver = nullptr;
void* retraceObserverUser = nullptr;

} // namespace

void setMode(std::uint8_t newMode) {
    mode = newMode;
    if (newMode == ModeGraphics) {
        vga::setGraphicsModeState();
    }
}


void waitVerticalRetrace() {
    ++retraces;
    headless::advanceVirtualAudio(retraceStartNs(retraces));
    if (timeListener) timeListener(timeListenerUser, retraceStartNs(retraces));
    if (retraceObserver) retraceObserver(retraceObserverUser, vga::memory().data(), vga::dac().data());
}

std::uint64_t monotonicNs() { return retraceStartNs(retraces); }

std::uint32_t timeOfDaySeed() { return virtualTimeOfDaySeed(monotonicNs()); }

bool escDown() {
    const std::uint64_t call = escCalls++;
    return call >= escFromCall || monotonicNs() >= escFromTime;
}

bool anyKeyDown() {
    const std::uint64_t now = monotonicNs();
    return now >= escFromTime || (now >= keyFromTime && now < keyUntilTime);
}

namespace headless {

void reset() {
    mode = ModeText;
    vga::memory().fill(0);
    vga::dac().fill(0);
    retraces = 0;
    escCalls = 0;
    escFromCall = UINT64_MAX;
    escFromTime = UINT64_MAX;
    keyFromTime = UINT64_MAX;
    keyUntilTime = UINT64_MAX;
    timeListener = nullptr;
    timeListenerUser = nullptr;
    retraceObserver = nullptr;
    retraceObserverUser = nullptr;
    resetVirtualAudio();
    resetConsole();
}

std::uint8_t currentMode() { return mode; }
std::uint64_t retraceCount() { return retraces; }
const std::uint8_t* dacTable() { return vga::dac().data(); }
void pressEscFromQuery(std::uint64_t n) { escFromCall = n; }
void pressEscFromTimeNs(std::uint64_t t) { escFromTime = t; }
void holdKeyNs(std::uint64_t from, std::uint64_t until) {
    keyFromTime = from;
    keyUntilTime = until;
}
std::uint64_t escQueries() { return escCalls; }

void setTimeListener(TimeListener listener, void* user) {
    timeListener = listener;
    timeListenerUser = user;
}

void setRetraceObserver(RetraceObserver observer, void* user) {
    retraceObserver = observer;
    retraceObserverUser = user;
}

} // namespace headless
} // namespace platform
