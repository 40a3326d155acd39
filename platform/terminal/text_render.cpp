// The terminal renderer of the text screen. Each changed cell is drawn with an absolute cursor
// move at the start of its run, so a glyph the terminal draws at an unexpected width cannot shift
// the rest of the row; the colour is sent only where it changes.
#include "platform/terminal/text_render.h"

#include "platform/terminal/cp437.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace platform {
namespace {

// The VGA text palette: the 16 EGA colours (levels 00h, 55h, AAh, FFh; brown has its half green).
constexpr TextColour VgaText[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// VGA colour (blue in bit 0, red in bit 2) to ANSI colour number (red in bit 0, blue in bit 2).
constexpr int AnsiOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int value) {
    char digits[12];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    out.append(digits, std::size_t(n));
}

void moveTo(std::string& out, int column, int row) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

void appendColour(std::string& out, int index, bool background, TerminalColours colours) {
    if (colours == TerminalColours::TrueColour) {
        const TextColour c = VgaText[index];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, c.red);
        out += ';';
        appendNumber(out, c.green);
        out += ';';
        appendNumber(out, c.blue);
    } else {
        const int base = (index & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
        appendNumber(out, base + AnsiOfVga[index & 7]);
    }
}

} // namespace

TextColour vgaTextColour(int index) { return VgaText[index & 15]; }

std::string attributeSequence(std::uint8_t attribute, TerminalColours colours) {
    std::string out = "\x1b[0;";
    appendColour(out, attribute & 0x0F, false, colours);
    out += ';';
    appendColour(out, attribute >> 4, true, colours);
    out += 'm';
    return out;
}

void renderText(const std::uint8_t* memory, std::uint8_t cursorColumn, std::uint8_t cursorRow,
                TerminalColours colours, TerminalView& view, std::string& out) {
    const std::size_t start = out.size();
    bool hidden = false;
    auto hideCursor = [&] {
        if (!hidden) out += "\x1b[?25l";
        hidden = true;
    };
    if (!view.valid) {
        hideCursor();
        out += "\x1b[0m\x1b[2J";
    }
    int attribute = -1;    // the colour last sent in this render
    int nextCell = -1;     // the cell the terminal's cursor stands on after the last glyph
    for (int cell = 0; cell < TextColumns * TextRows; ++cell) {
        const std::size_t at = std::size_t(cell) * 2;
        const std::uint8_t character = memory[at];
        const std::uint8_t cellAttribute = memory[at + 1];
        if (view.valid && view.cells[at] == character && view.cells[at + 1] == cellAttribute) {
            continue;
        }
        hideCursor();
        if (cell != nextCell) moveTo(out, cell % TextColumns, cell / TextColumns);
        if (cellAttribute != attribute) {
            out += attributeSequence(cellAttribute, colours);
            attribute = cellAttribute;
        }
        char bytes[4];
        out.append(bytes, std::size_t(encodeUtf8(cp437ToUnicode(character), bytes)));
        view.cells[at] = character;
        view.cells[at + 1] = cellAttribute;
        // The last column leaves the cursor where it is (line wrap is off): move again next time.
        nextCell = (cell % TextColumns == TextColumns - 1) ? -1 : cell + 1;
    }
    const bool drewCells = out.size() != start;
    view.valid = true;

    const bool show = cursorColumn < TextColumns && cursorRow < TextRows;
    const bool cursorMoved = show && (cursorColumn != view.cursorColumn || cursorRow != view.cursorRow);
    if (show && (drewCells || cursorMoved || !view.cursorShown)) {
        moveTo(out, cursorColumn, cursorRow);
        out += "\x1b[?25h";
    } else if (!show && view.cursorShown && !hidden) {
        out += "\x1b[?25l";
    }
    view.cursorShown = show;
    view.cursorColumn = cursorColumn;
    view.cursorRow = cursorRow;
}

namespace {

// The request in words, longest first; each is used only where it fits the terminal whole.
// Each wording: the words before the terminal's size, and after it.
struct SizeRequest {
    const char* before;
    const char* after;
};
constexpr SizeRequest SizeRequests[] = {
    {"Please enlarge the terminal to 80x25 for the sound setup (now ", ")."},
    {"Please enlarge the terminal to 80x25 (now ", ")."},
    {"80x25 needed, now ", "."},
    {"80x25, now ", ""},
};
constexpr const char* SizeRequestEsc = "Esc cancels the setup.";

std::string sizeRequestText(const SizeRequest& request, int columns, int rows) {
    return request.before + std::to_string(columns) + "x" + std::to_string(rows) + request.after;
}

// `text` broken into lines of at most `columns` between words (a longer word across lines).
std::vector<std::string> wrapped(const std::string& text, int columns) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (int(word.size()) > columns) {
            if (!line.empty()) lines.push_back(std::move(line)), line.clear();
            lines.push_back(word.substr(0, std::size_t(columns)));
            word.erase(0, std::size_t(columns));
        }
        if (word.empty()) continue;
        if (!line.empty() && int(line.size() + 1 + word.size()) > columns) lines.push_back(std::move(line)), line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

} // namespace

void renderSizeRequest(int columns, int rows, TerminalView& view, std::string& out) {
    out += "\x1b[?25l\x1b[0m\x1b[2J";
    view.valid = false;
    view.cursorShown = false;
    if (columns < 1 || rows < 1) return;
    // The longest wording that fits with the line about Esc, else the longest that fits alone,
    // else the shortest cut to what there is room for.
    std::vector<std::string> lines;
    for (const bool withEsc : {true, false}) {
        for (const SizeRequest& request : SizeRequests) {
            std::vector<std::string> candidate = wrapped(sizeRequestText(request, columns, rows), columns);
            if (withEsc)
                for (std::string& line : wrapped(SizeRequestEsc, columns)) candidate.push_back(std::move(line));
            if (int(candidate.size()) <= rows) {
                lines = std::move(candidate);
                break;
            }
        }
        if (!lines.empty()) break;
    }
    if (lines.empty()) {
        lines = wrapped(sizeRequestText(SizeRequests[std::size(SizeRequests) - 1], columns, rows), columns);
        lines.resize(std::size_t(rows));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        moveTo(out, 0, int(i));
        out += lines[i];
    }
}

} // namespace platform
