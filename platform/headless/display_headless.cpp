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

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// The headless screen, keyboard and clock: one record, put back to its start by reset(). Only the
// main loop touches it (the retrace wait, Esc queries, the tests' controls).
struct HeadlessScreen {
    std::uint8_t mode = ModeText; // mode last set: 3 (text) until a mode 13h set
    std::uint64_t retraces = 0;   // retraces started since reset; virtual time is the start of the last one
    // escPressed calls so far, and the call / time from which Esc reads as down.
    std::uint64_t escCalls = 0;
    std::uint64_t escFromCall = UINT64_MAX;
    std::uint64_t escFromTime = UINT64_MAX;
    // Some other key reads as down from this time until the next.
    std::uint64_t keyFromTime = UINT64_MAX;
    std::uint64_t keyUntilTime = UINT64_MAX;
    // Keys pressed and let go at one moment, oldest first; how many escPressed and takeKeyPress
    // have gone past.
    std::vector<headless::Tap> taps;
    std::size_t tapsTestedForEsc = 0;
    std::size_t tapsTaken = 0;
    // The last forgetKeyPresses: keys down then are held from before; the held ones answered.
    bool forgotten = false;
    std::uint64_t forgotAtNs = 0;
    std::uint64_t forgotAtCall = 0;
    bool heldEscTaken = false;
    bool heldKeyTaken = false;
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

namespace {

// Esc down from before the last forget: it was never seen pressed since.
bool escHeldFromBefore() {
    return screen.forgotten && (screen.escFromCall <= screen.forgotAtCall || screen.escFromTime <= screen.forgotAtNs);
}

bool escDownNow(std::uint64_t call) { return call >= screen.escFromCall || monotonicNs() >= screen.escFromTime; }

} // namespace

bool escPressed() {
    const std::uint64_t call = screen.escCalls++;
    const std::uint64_t now = monotonicNs();
    bool tapped = false;
    for (; screen.tapsTestedForEsc < screen.taps.size() && screen.taps[screen.tapsTestedForEsc].atNs <= now; ++screen.tapsTestedForEsc)
        tapped = tapped || screen.taps[screen.tapsTestedForEsc].key == KeyPress::Esc;
    return tapped || (escDownNow(call) && !escHeldFromBefore());
}

void forgetKeyPresses() {
    const std::uint64_t now = monotonicNs();
    screen.forgotten = true;
    screen.forgotAtNs = now;
    screen.forgotAtCall = screen.escCalls;
    screen.heldEscTaken = screen.heldKeyTaken = false;
    while (screen.tapsTaken < screen.taps.size() && screen.taps[screen.tapsTaken].atNs <= now) ++screen.tapsTaken;
    screen.tapsTestedForEsc = std::max(screen.tapsTestedForEsc, screen.tapsTaken);
}

KeyPress takeKeyPress() {
    const std::uint64_t now = monotonicNs();
    const std::uint64_t since = screen.forgotten ? screen.forgotAtNs : 0;
    if (screen.tapsTaken < screen.taps.size() && screen.taps[screen.tapsTaken].atNs <= now)
        return screen.taps[screen.tapsTaken++].key;
    if (!screen.heldEscTaken && screen.escFromTime > since && now >= screen.escFromTime) {
        screen.heldEscTaken = true;
        return KeyPress::Esc;
    }
    if (!screen.heldKeyTaken && screen.keyFromTime > since && now >= screen.keyFromTime && now < screen.keyUntilTime) {
        screen.heldKeyTaken = true;
        return KeyPress::Other;
    }
    return KeyPress::None;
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
void holdKeyNs(std::uint64_t from, std::uint64_t until) {
    screen.keyFromTime = from;
    screen.keyUntilTime = until;
}
std::uint64_t escQueries() { return screen.escCalls; }
void tapKeyAtNs(std::uint64_t t, KeyPress key) {
    auto at = screen.taps.begin();
    while (at != screen.taps.end() && at->atNs <= t) ++at;
    screen.taps.insert(at, {t, key});
}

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
