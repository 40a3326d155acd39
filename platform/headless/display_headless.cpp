// The headless screen: video memory and DAC in memory, a retrace wait that advances virtual time
// by exactly one period and returns at once, and scripted Esc. Tests and the capture tool read it.
#include "platform/monotonic_clock.h"
#include "platform/time_of_day.h"
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "platform/headless/virtual_audio.h"
#include "platform/keyboard.h"
#include "platform/player.h"
#include "platform/common/retrace.h"
#include "platform/common/vga_state.h"
#include "platform/common/virtual_time.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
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
    // The viewer's scripted commands, oldest first, each given once: at its retrace of live time,
    // or, when the show waits paused, the next one at once.
    struct Scripted {
        std::uint64_t atRetrace;
        PlayerCommand command;
        bool given;
    };
    std::vector<Scripted> script;
    std::uint64_t pausedWaits = 0; // waitForCommand calls
    std::vector<std::string> screenshots; // the names saveScreenshot was asked for
    bool screenshotsFail = false;
    bool virtualTime = false;      // a rebuild runs: nothing is shown, no command is given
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
    if (screen.virtualTime) return;
    if (screen.retraceObserver) screen.retraceObserver(screen.retraceObserverUser, vga::memory().data(), vga::dac().data());
    for (HeadlessScreen::Scripted& each : screen.script) {
        if (!each.given && each.atRetrace <= screen.retraces) {
            each.given = true;
            pushCommand(each.command);
        }
    }
}

// Paused, time stands still here: the next scripted command comes at once. With none left the
// viewer has nothing more to do, and Esc ends the run.
void waitForCommand(std::uint64_t) {
    ++screen.pausedWaits;
    for (HeadlessScreen::Scripted& each : screen.script) {
        if (!each.given) {
            each.given = true;
            pushCommand(each.command);
            return;
        }
    }
    screen.escFromCall = 0;
}

// The headless screen already runs on virtual time; a rebuild takes it back to the origin, so
// that from there on it is the run that was never interrupted.
void beginVirtualTime(std::uint64_t originNs) {
    screen.virtualTime = true;
    screen.retraces = firstRetraceAfter(originNs) - 1;
    headless::setVirtualAudioQuiet(true);
}

void endVirtualTime() {
    screen.virtualTime = false;
    headless::setVirtualAudioQuiet(false);
}

bool inVirtualTime() { return screen.virtualTime; }

Screenshot saveScreenshot(const std::string& name) {
    screen.screenshots.push_back(name);
    if (screen.screenshotsFail) return {false, "/headless/pictures/vartelio: Permission denied"};
    return {true, "/headless/pictures/vartelio"};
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
    clearCommands();
    showBar({});
    vga::memory().fill(0);
    vga::dac().fill(0);
    resetVirtualAudio();
    resetConsole();
}

std::uint8_t currentMode() { return screen.mode; }
std::uint64_t retraceCount() { return screen.retraces; }
const std::uint8_t* dacTable() { return vga::dac().data(); }
void pressEscFromQuery(std::uint64_t n) { screen.escFromCall = n; }
void scriptCommand(std::uint64_t atRetrace, const PlayerCommand& command) {
    screen.script.push_back({atRetrace, command, false});
}
std::uint64_t pausedWaits() { return screen.pausedWaits; }
const std::vector<std::string>& screenshotsTaken() { return screen.screenshots; }
void failScreenshots(bool fail) { screen.screenshotsFail = fail; }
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
