// Controls of the headless text screen for tests: scripted keys, and what the screen showed at
// every key read.
#pragma once

#include "platform/textscreen.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace platform::headless {

// Closed, text memory zeroed, cursor at the top left, no keys, no snapshots, counters 0.
void resetTextScreen();

// Keys that readTextKey answers, in order, after the ones already queued. Once they have run out
// every read answers Esc, as at the end of piped input.
void scriptKeys(std::initializer_list<std::uint16_t> keys);
void scriptKeys(const std::vector<std::uint16_t>& keys);
void scriptText(const char* text); // each byte as its character code
std::size_t keysLeft();

// The screen as readTextKey found it, one per read.
struct TextSnapshot {
    std::array<std::uint8_t, TextBytes> cells;
    std::uint8_t cursorColumn;
    std::uint8_t cursorRow;
};
const std::vector<TextSnapshot>& textSnapshots();

std::uint8_t textCursorColumn();
std::uint8_t textCursorRow();
int textScreenOpens();
int textScreenCloses();

} // namespace platform::headless
