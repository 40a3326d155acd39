// Text memory drawn on an ANSI terminal: code page 437 as UTF-8, attributes as the 16 VGA text
// colours (24-bit where the terminal has it, the 16 ANSI colours otherwise), only what changed.
#pragma once

#include "platform/textscreen.h"

#include <array>
#include <cstdint>
#include <string>

namespace platform {

enum class TerminalColours : std::uint8_t { Sixteen, TrueColour };

// The VGA's 16 text colours as 8-bit red, green, blue.
struct TextColour {
    std::uint8_t red, green, blue;
};
TextColour vgaTextColour(int index);

// What the terminal shows, as far as the renderer knows. `valid` false: unknown, the next render
// clears the terminal and draws every cell.
struct TerminalView {
    std::array<std::uint8_t, TextBytes> cells{};
    bool valid = false;
    bool cursorShown = false;
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
};

// The SGR sequence that selects an attribute: low nibble foreground, high nibble background
// (its top bit a bright background, never blinking).
std::string attributeSequence(std::uint8_t attribute, TerminalColours colours);

// Appends to out what brings the terminal from view to text memory with the cursor at (column,
// row), and updates view. Nothing is appended when nothing changed.
void renderText(const std::uint8_t* memory, std::uint8_t cursorColumn, std::uint8_t cursorRow,
                TerminalColours colours, TerminalView& view, std::string& out);

// What is shown instead of the screen while the terminal is smaller than 80x25: the request to
// grow it, with the terminal's size, and that Esc cancels the setup, in lines broken between
// words to fit any width (shorter words where the terminal has too few rows). It leaves view
// invalid so that the screen is drawn whole again afterwards.
void renderSizeRequest(int columns, int rows, TerminalView& view, std::string& out);

// Leaves the terminal as a shell expects it: colours reset, cursor shown, line wrap on, the
// normal screen back. The alternate screen is emptied first: a terminal that was resized while
// it was up (tmux) may otherwise carry some of its rows over onto the normal screen.
inline constexpr char TerminalRestoreSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[2J\x1b[H\x1b[?1049l";
// Takes the alternate screen with the line wrap off and the cursor hidden.
inline constexpr char TerminalTakeSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";

} // namespace platform
