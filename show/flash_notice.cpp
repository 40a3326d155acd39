// The flash notice, drawn straight into video memory in a small built-in capital font, amber
// heading and grey lines on black like the show's title cards. Nothing of the show is started
// yet (no music, no BackBuffer), so a leave from here only has the screen to give back.
#include "show/flash_notice.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/monotonic_clock.h"
#include "platform/signals.h"

#include <array>
#include <cstring>
#include <string_view>

namespace show {
namespace {

// 5 x 7 capitals, one row a string, '#' lit.
struct Glyph {
    char c;
    std::array<const char*, 7> rows;
};

constexpr Glyph Font[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {',', {".....", ".....", ".....", ".....", ".....", "..#..", ".#..."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".....", "..#.."}},
    {':', {".....", "..#..", ".....", ".....", ".....", "..#..", "....."}},
    // The small letters of the program's name and its option, typed as they are typed.
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

enum Ink : std::uint8_t { Black, Amber, Grey, Dim };

// A line of the notice: its text, size (font pixels per screen pixel) and colour.
struct Line {
    std::string_view text;
    int scale;
    Ink ink;
};

// The keys are said as the notice answers them: G for the gentle show, any other key for the
// full one, Esc to leave; and how to have the gentle show from the start next time.
constexpr Line Notice[] = {
    {"WARNING", 3, Amber},
    {"THIS SHOW FLASHES WHITE", 2, Grey},
    {"ON THE BEAT, AT TIMES", 2, Grey},
    {"SEVERAL TIMES A SECOND.", 2, Grey},
    {"", 1, Grey},
    {"G: THE GENTLE SHOW", 2, Amber},
    {"ANY OTHER KEY: FULL SHOW", 2, Grey},
    {"ESC: LEAVE", 2, Grey},
    {"THE GENTLE SHOW HAS FEWER, SOFTER FLASHES.", 1, Dim},
    {"TO START IT GENTLE: vartelio --gentle", 1, Dim},
};

constexpr Line GentleNotice[] = {
    {"GENTLE SHOW", 3, Amber},
    {"", 1, Grey},
    {"THE FLASHES ON THE BEAT", 2, Grey},
    {"ARE SOFTER, AND NEVER COME", 2, Grey},
    {"CLOSER THAN HALF A SECOND.", 2, Grey},
    {"", 1, Grey},
    {"THE SHOW STILL FLASHES.", 2, Grey},
    {"", 1, Grey},
    {"ANY KEY: THE SHOW", 2, Grey},
    {"ESC: LEAVE", 2, Grey},
};

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
constexpr int LineGap = 4;

const Glyph* glyphOf(char c) {
    for (const Glyph& g : Font)
        if (g.c == c) return &g;
    return nullptr; // a space
}

int lineHeight(const Line& line) { return GlyphHeight * line.scale + LineGap * line.scale; }

void drawLine(std::uint8_t* screen, const Line& line, int top) {
    const int advance = (GlyphWidth + 1) * line.scale;
    const int width = int(line.text.size()) * advance - line.scale;
    int x = (platform::ScreenWidth - width) / 2;
    for (const char c : line.text) {
        if (const Glyph* g = glyphOf(c)) {
            for (int row = 0; row < GlyphHeight; ++row)
                for (int column = 0; column < GlyphWidth; ++column) {
                    if (g->rows[std::size_t(row)][column] != '#') continue;
                    for (int dy = 0; dy < line.scale; ++dy) {
                        const int y = top + row * line.scale + dy;
                        std::memset(screen + y * platform::ScreenWidth + x + column * line.scale, line.ink,
                                    std::size_t(line.scale));
                    }
                }
        }
        x += advance;
    }
}

template <std::size_t N>
void drawNotice(const Line (&lines)[N]) {
    std::uint8_t* screen = platform::videoMemory();
    std::memset(screen, Black, platform::ScreenBytes);
    int height = 0;
    for (const Line& line : lines) height += lineHeight(line);
    int top = (platform::ScreenHeight - height) / 2;
    for (const Line& line : lines) {
        drawLine(screen, line, top);
        top += lineHeight(line);
    }
}

} // namespace

NoticeAnswer showFlashNotice(bool gentle) {
    gfx::writeDacEntry(Black, 0, 0, 0);
    gfx::writeDacEntry(Amber, 63, 46, 12);
    gfx::writeDacEntry(Grey, 48, 48, 48);
    gfx::writeDacEntry(Dim, 30, 30, 30);
    if (gentle)
        drawNotice(GentleNotice);
    else
        drawNotice(Notice);
    // A key still down from before the notice does not count, Esc included: the one that started
    // the program, or the setup dialog's last key, whose release the window may not have seen yet.
    platform::forgetKeyPresses();
    NoticeAnswer answer{{ShowEnd::Playing}, gentle};
    for (const std::uint64_t shown = platform::monotonicNs(); platform::monotonicNs() - shown < NoticeNs;) {
        gfx::waitRetrace();
        if (const int signal = platform::pendingSignal()) return {{ShowEnd::Signal, signal}, gentle};
        const platform::KeyPress key = platform::takeKeyPress();
        if (key == platform::KeyPress::Esc) return {{ShowEnd::Esc}, gentle};
        if (key == platform::KeyPress::G) answer.gentle = true;
        if (key != platform::KeyPress::None) break;
    }
    // The screen as the mode set left it: black, the BIOS palette in the entries used here.
    std::memset(platform::videoMemory(), Black, platform::ScreenBytes);
    std::uint8_t bios[768];
    platform::defaultVgaPalette(bios);
    for (const Ink ink : {Black, Amber, Grey, Dim})
        gfx::writeDacEntry(ink, bios[ink * 3], bios[ink * 3 + 1], bios[ink * 3 + 2]);
    gfx::waitRetrace();
    return answer;
}

} // namespace show
