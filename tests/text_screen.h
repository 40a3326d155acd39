// Reading the headless text screen in tests: cells by (column, row) counted from 1, as the
// dialog's drawing is described.
#pragma once

#include "platform/textscreen.h"
#include "platform/headless/text_controls.h"

#include <cstdint>
#include <string>

namespace testing_text {

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
    bool operator==(const Cell&) const = default;
};

inline Cell cellIn(const std::uint8_t* cells, int x, int y) {
    const std::uint8_t* at = cells + ((y - 1) * platform::TextColumns + (x - 1)) * 2;
    return {at[0], at[1]};
}

inline Cell cellAt(int x, int y) { return cellIn(platform::textMemory(), x, y); }

// The characters of columns x1..x2 of a row.
inline std::string textIn(const std::uint8_t* cells, int x1, int x2, int y) {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += char(cellIn(cells, x, y).character);
    return s;
}

inline std::string textAt(int x1, int x2, int y) { return textIn(platform::textMemory(), x1, x2, y); }

// True when every cell of columns x1..x2 in row y has the character and attribute.
inline bool runIs(const std::uint8_t* cells, int x1, int x2, int y, std::uint8_t character,
                  std::uint8_t attribute) {
    for (int x = x1; x <= x2; ++x) {
        if (!(cellIn(cells, x, y) == Cell{character, attribute})) return false;
    }
    return true;
}

inline bool runIs(int x1, int x2, int y, std::uint8_t character, std::uint8_t attribute) {
    return runIs(platform::textMemory(), x1, x2, y, character, attribute);
}

// A run where the characters are those of a text and every cell has the attribute.
inline bool textRunIs(int x, int y, const std::string& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(cellAt(x + int(i), y) == Cell{std::uint8_t(text[i]), attribute})) return false;
    }
    return true;
}

} // namespace testing_text
