// The headless text screen: text memory in memory, keys from a script, and a copy of the screen
// taken at every key read so that a test can see what the user would have seen.
#include "platform/textscreen.h"
#include "platform/common/text_state.h"
#include "platform/headless/text_controls.h"

#include <deque>

namespace platform {
namespace {

// Open between openTextScreen and closeTextScreen; how often each happened since reset.
bool screenOpen = false;
int opens = 0;
int closes = 0;
// Keys still to be read.
std::deque<std::uint16_t> script;
// The screen at each key read.
std::vector<headless::TextSnapshot> snapshots;

} // namespace

void openTextScreen() {
    text::setTextModeState();
    if (!screenOpen) ++opens;
    screenOpen = true;
}

void closeTextScreen() {
    if (!screenOpen) return;
    screenOpen = false;
    ++closes;
}

bool textScreenOpen() { return screenOpen; }

std::uint16_t readTextKey() {
    snapshots.push_back({text::memory(), text::cursor().column, text::cursor().row});
    if (script.empty()) return KeyEsc;
    const std::uint16_t key = script.front();
    script.pop_front();
    return key;
}

namespace headless {

void resetTextScreen() {
    text::memory().fill(0);
    text::cursor() = {};
    screenOpen = false;
    opens = 0;
    closes = 0;
    script.clear();
    snapshots.clear();
}

void scriptKeys(std::initializer_list<std::uint16_t> keys) { script.insert(script.end(), keys); }

void scriptKeys(const std::vector<std::uint16_t>& keys) { script.insert(script.end(), keys.begin(), keys.end()); }

void scriptText(const char* text) {
    for (; *text; ++text) script.push_back(static_cast<unsigned char>(*text));
}

std::size_t keysLeft() { return script.size(); }
const std::vector<TextSnapshot>& textSnapshots() { return snapshots; }
std::uint8_t textCursorColumn() { return text::cursor().column; }
std::uint8_t textCursorRow() { return text::cursor().row; }
int textScreenOpens() { return opens; }
int textScreenCloses() { return closes; }

} // namespace headless
} // namespace platform
