// The headless text screen: text memory in memory, keys from a script, and a copy of the screen
// taken at every key read so that a test can see what the user would have seen.
#include "platform/textscreen.h"
#include "platform/common/text_state.h"
#include "platform/headless/text_controls.h"

#include <deque>

namespace platform {
namespace {

// The headless text screen's keys and record of what it showed, put back to its start by
// resetTextScreen. Only the main loop touches it (the dialog's reads, the tests' controls).
struct HeadlessTextScreen {
    // Open between openTextScreen and closeTextScreen; how often each happened since reset.
    bool open = false;
    int opens = 0;
    int closes = 0;
    std::deque<std::uint16_t> script;              // keys still to be read
    std::vector<headless::TextSnapshot> snapshots; // the screen at each key read
};
HeadlessTextScreen screen;

} // namespace

void openTextScreen() {
    text::setTextModeState();
    if (!screen.open) ++screen.opens;
    screen.open = true;
}

void closeTextScreen() {
    if (!screen.open) return;
    screen.open = false;
    ++screen.closes;
}

bool textScreenOpen() { return screen.open; }

std::uint16_t readTextKey() {
    screen.snapshots.push_back({text::memory(), text::cursor().column, text::cursor().row});
    if (screen.script.empty()) return KeyEsc;
    const std::uint16_t key = screen.script.front();
    screen.script.pop_front();
    return key;
}

namespace headless {

void resetTextScreen() {
    text::memory().fill(0);
    text::cursor() = {};
    screen = {};
}

void scriptKeys(std::initializer_list<std::uint16_t> keys) { screen.script.insert(screen.script.end(), keys); }

void scriptKeys(const std::vector<std::uint16_t>& keys) { screen.script.insert(screen.script.end(), keys.begin(), keys.end()); }

void scriptText(const char* text) {
    for (; *text; ++text) screen.script.push_back(static_cast<unsigned char>(*text));
}

std::size_t keysLeft() { return screen.script.size(); }
const std::vector<TextSnapshot>& textSnapshots() { return screen.snapshots; }
std::uint8_t textCursorColumn() { return text::cursor().column; }
std::uint8_t textCursorRow() { return text::cursor().row; }
int textScreenOpens() { return screen.opens; }
int textScreenCloses() { return screen.closes; }

} // namespace headless
} // namespace platform
