// The terminal renderer of the text screen: glyphs for all 256 codes without a control byte, the
// VGA colours in both colour modes, redraws of the changed cells only, and the cursor.
#include "platform/terminal/cp437.h"
#include "platform/terminal/text_render.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using platform::TerminalColours;
using platform::TerminalView;

std::array<std::uint8_t, platform::TextBytes> blankScreen(std::uint8_t attribute = 0x07) {
    std::array<std::uint8_t, platform::TextBytes> m{};
    for (int i = 0; i < platform::TextBytes; i += 2) {
        m[i] = ' ';
        m[i + 1] = attribute;
    }
    return m;
}

// Every byte of the output is printable or part of an ESC sequence or UTF-8.
bool onlyEscapeSequencesAndGlyphs(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = std::uint8_t(out[i]);
        if (c == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') return false;
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
        } else if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

TEST(Cp437, EveryCodeHasAGlyphAndNoneIsAControlCharacter) {
    for (int code = 0; code < 256; ++code) {
        const char32_t u = platform::cp437ToUnicode(std::uint8_t(code));
        EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) << code;
    }
    EXPECT_EQ(platform::cp437ToUnicode(0xC4), U'─');
    EXPECT_EQ(platform::cp437ToUnicode(0xDB), U'█');
    EXPECT_EQ(platform::cp437ToUnicode(0xDC), U'▄');
    EXPECT_EQ(platform::cp437ToUnicode(0xDF), U'▀');
    EXPECT_EQ(platform::cp437ToUnicode(0x01), U'☺');
    EXPECT_EQ(platform::cp437ToUnicode(0x1B), U'←');
    EXPECT_EQ(platform::cp437ToUnicode(0x7F), U'⌂');
}

TEST(Cp437, TypedCharactersMapBackToEveryCodeFrom20h) {
    for (int code = 0x20; code < 256; ++code) {
        EXPECT_EQ(platform::unicodeToCp437(platform::cp437ToUnicode(std::uint8_t(code))), code) << code;
    }
    EXPECT_EQ(platform::unicodeToCp437(U'☺'), -1);
    EXPECT_EQ(platform::unicodeToCp437(U'€'), -1);
}

TEST(TerminalRender, AllCodesInAllAttributesDrawWithoutControlBytes) {
    std::array<std::uint8_t, platform::TextBytes> m{};
    for (int i = 0; i < platform::TextColumns * platform::TextRows; ++i) {
        m[i * 2] = std::uint8_t(i);
        m[i * 2 + 1] = std::uint8_t(i * 7);
    }
    for (const auto colours : {TerminalColours::Sixteen, TerminalColours::TrueColour}) {
        TerminalView view;
        std::string out;
        platform::renderText(m.data(), 0, 25, colours, view, out);
        EXPECT_TRUE(onlyEscapeSequencesAndGlyphs(out));
        EXPECT_NE(out.find("\xe2\x98\xba"), std::string::npos); // ☺ for code 01h
    }
}

TEST(TerminalRender, AttributesAreVgaColoursWithBrightBackgroundsAndNoBlink) {
    // 1Fh: white on blue; 78h: dark grey on light grey; 9Eh: yellow on bright blue (not blinking).
    EXPECT_EQ(platform::attributeSequence(0x1F, TerminalColours::Sixteen), "\x1b[0;97;44m");
    EXPECT_EQ(platform::attributeSequence(0x78, TerminalColours::Sixteen), "\x1b[0;90;47m");
    EXPECT_EQ(platform::attributeSequence(0x9E, TerminalColours::Sixteen), "\x1b[0;93;104m");
    EXPECT_EQ(platform::attributeSequence(0x13, TerminalColours::Sixteen), "\x1b[0;36;44m");
    EXPECT_EQ(platform::attributeSequence(0x06, TerminalColours::TrueColour), "\x1b[0;38;2;170;85;0;48;2;0;0;0m");
    EXPECT_EQ(platform::attributeSequence(0x3B, TerminalColours::TrueColour),
              "\x1b[0;38;2;85;255;255;48;2;0;170;170m");
}

TEST(TerminalRender, RedrawsOnlyTheCellsThatChanged) {
    auto m = blankScreen(0x10);
    TerminalView view;
    std::string first;
    platform::renderText(m.data(), 0, 25, TerminalColours::Sixteen, view, first);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);

    std::string unchanged;
    platform::renderText(m.data(), 0, 25, TerminalColours::Sixteen, view, unchanged);
    EXPECT_EQ(unchanged, "");

    // Two neighbouring cells in row 5 (columns 10, 11), one at the end of row 25.
    m[(4 * 80 + 9) * 2] = 'O';
    m[(4 * 80 + 10) * 2] = 'K';
    m[(24 * 80 + 79) * 2 + 1] = 0x70;
    std::string changed;
    platform::renderText(m.data(), 0, 25, TerminalColours::Sixteen, view, changed);
    EXPECT_EQ(changed, "\x1b[?25l\x1b[5;10H\x1b[0;30;44mOK\x1b[25;80H\x1b[0;30;47m ");
}

TEST(TerminalRender, CursorShownInsideTheScreenAndHiddenBelowIt) {
    auto m = blankScreen();
    TerminalView view;
    std::string out;
    platform::renderText(m.data(), 0xFF, 25, TerminalColours::Sixteen, view, out);
    EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);

    out.clear();
    platform::renderText(m.data(), 16, 12, TerminalColours::Sixteen, view, out);
    EXPECT_EQ(out, "\x1b[13;17H\x1b[?25h");

    out.clear();
    platform::renderText(m.data(), 0, 25, TerminalColours::Sixteen, view, out);
    EXPECT_EQ(out, "\x1b[?25l");
}

// The lines of a size request as the terminal shows them: the text after each cursor move.
std::vector<std::string> requestLines(const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t at = out.find('H'); at != std::string::npos; at = out.find('H', at + 1)) {
        const std::size_t end = out.find('\x1b', at);
        if (out.compare(at + 1, 1, "\x1b") == 0 || at + 1 >= out.size()) continue;
        lines.push_back(out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        if (end == std::string::npos) break;
        at = end;
    }
    return lines;
}

// Any size smaller than 80x25 is shown the request whole, with the terminal's size, in lines that
// fit its width and rows, and with the line that Esc cancels wherever there is room for it.
TEST(TerminalRender, SizeRequestFitsAnyTerminalAndForcesAFullRedraw) {
    struct Case {
        int columns, rows;
        const char* text; // the lines joined by blanks
    };
    const Case cases[] = {
        {80, 24, "Please enlarge the terminal to 80x25 for the sound setup (now 80x24). Esc cancels the setup."},
        {70, 20, "Please enlarge the terminal to 80x25 for the sound setup (now 70x20). Esc cancels the setup."},
        {40, 10, "Please enlarge the terminal to 80x25 for the sound setup (now 40x10). Esc cancels the setup."},
        {20, 5, "Please enlarge the terminal to 80x25 (now 20x5). Esc cancels the setup."},
        {30, 2, "80x25 needed, now 30x2. Esc cancels the setup."},
        {16, 1, "80x25, now 16x1"},
        {8, 1, "80x25,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        auto m = blankScreen();
        TerminalView view;
        std::string out;
        platform::renderText(m.data(), 0, 25, TerminalColours::Sixteen, view, out);
        out.clear();
        platform::renderSizeRequest(c.columns, c.rows, view, out);
        const std::vector<std::string> lines = requestLines(out);
        EXPECT_LE(int(lines.size()), c.rows);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(int(line.size()), c.columns) << line;
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(joined, c.text);
        EXPECT_FALSE(view.valid);
        out.clear();
        platform::renderText(m.data(), 0, 25, TerminalColours::Sixteen, view, out);
        EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    }
}

} // namespace
