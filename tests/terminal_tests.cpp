// The terminal renderer of the text screen: glyphs for all 256 codes without a control byte, the
// VGA colours in both colour modes, redraws of the changed cells only, and the cursor.
#include "platform/terminal/cp437.h"
#include "platform/terminal/text_render.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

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

TEST(TerminalRender, SizeRequestIsOneLineCutToTheWidthAndForcesAFullRedraw) {
    auto m = blankScreen();
    TerminalView view;
    std::string out;
    platform::renderText(m.data(), 0, 25, TerminalColours::Sixteen, view, out);
    out.clear();
    platform::renderSizeRequest(40, 10, view, out);
    const std::string text = out.substr(out.rfind('H') + 1);
    EXPECT_EQ(text.size(), 40u);
    EXPECT_EQ(text.rfind("Please enlarge the terminal to 80x25", 0), 0u);
    EXPECT_FALSE(view.valid);
    out.clear();
    platform::renderText(m.data(), 0, 25, TerminalColours::Sixteen, view, out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

} // namespace
