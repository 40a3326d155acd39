// The setup dialog's screen, list menu and entry box, drawn with the text-screen primitives. The
// panel is kept as drawing strings, one a row, as the screen's fixed parts were laid out.
#include "setup/dialog.h"

#include "platform/display.h"
#include "setup/screen.h"

#include <cstring>

namespace setup {
namespace {

// These bytes are code page 437 shapes, and they also stand inside the drawing strings below. A
// shape with the value 00h, 7Fh or FFh could not be used there, as writeCoded takes those bytes as
// codes.
constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t HorizontalLine = 0xC4;
constexpr std::uint8_t VerticalLine = 0xB3;
constexpr std::uint8_t TopLeft = 0xDA;
constexpr std::uint8_t TopRight = 0xBF;
constexpr std::uint8_t BottomLeft = 0xC0;
constexpr std::uint8_t BottomRight = 0xD9;
constexpr std::uint8_t FullBlock = 0xDB;
constexpr std::uint8_t LowerHalf = 0xDC;
constexpr std::uint8_t UpperHalf = 0xDF;

// The high four bits are the background and the low four the foreground. ItemAttribute and
// SelectedAttribute are each other's reverse, black on grey and grey on black, which makes the
// highlight bar.
constexpr std::uint8_t ScreenAttribute = 0x10;
constexpr std::uint8_t TitleAttribute = 0x13;
constexpr std::uint8_t ItemAttribute = 0x70;
constexpr std::uint8_t SelectedAttribute = 0x07;
constexpr std::uint8_t BoxLit = 0x3B;
constexpr std::uint8_t BoxShaded = 0x38;
constexpr std::uint8_t BoxText = 0x30;

constexpr const char* Title = "MIDAS Sound System v0.40a configuration";
constexpr const char* HelpText = "Use arrows to select, Enter to confirm or Esc to cancel";

// Short names to keep the strings readable. writeCoded consumes the byte after A as a parameter,
// so "A, 0x7F" sets white on grey and does not start a run, although 7Fh is also CodeRun.
constexpr std::uint8_t A = CodeAttribute;
constexpr std::uint8_t R = CodeRun;

// The raised panel, columns 7 to 74: lit from the top left, shaded to the bottom right, with the
// list frame inside it shaded at the top and left.
constexpr std::uint8_t PanelTop[] = {A, 0x1F, R, 67, LowerHalf, A, 0x18, LowerHalf, CodeEnd};
// Each panel string must come to 68 cells, or the right edge goes ragged: here 1 + 66 + 1.
constexpr std::uint8_t PanelTitleRow[] = {A, 0x7F, FullBlock, R, 66, Blank, A, 0x78, FullBlock, CodeEnd};
constexpr std::uint8_t PanelFrameTop[] = {A, 0x7F, FullBlock, Blank, A, 0x78, TopLeft, R, 62, HorizontalLine,
                                          A, 0x7F, TopRight, Blank, A, 0x78, FullBlock, CodeEnd};
// The frame's sides fall on columns 9 and 72, which leaves columns 10 to 71, 62 cells, for the
// list.
constexpr std::uint8_t PanelFrameRow[] = {A, 0x7F, FullBlock, Blank, A, 0x78, VerticalLine, R, 62, Blank,
                                          A, 0x7F, VerticalLine, Blank, A, 0x78, FullBlock, CodeEnd};
constexpr std::uint8_t PanelFrameBottom[] = {A, 0x7F, FullBlock, Blank, A, 0x78, BottomLeft, A, 0x7F, R, 62,
                                             HorizontalLine, BottomRight, Blank, A, 0x78, FullBlock, CodeEnd};
constexpr std::uint8_t PanelBottom[] = {A, 0x1F, UpperHalf, A, 0x18, R, 67, UpperHalf, CodeEnd};

constexpr int PanelColumn = 7;
constexpr int ListRows = 14;
constexpr int ListTopRow = 7;

// The entry box's fixed sides on rows 11 to 14: the lit left edge and, from row 12, the right one.
constexpr std::uint8_t BoxLeft[] = {A, BoxLit, FullBlock, Blank, CodeEnd};
constexpr std::uint8_t BoxRightLit[] = {A, BoxLit, Blank, A, BoxShaded, FullBlock, CodeEnd};
constexpr std::uint8_t BoxRightShaded[] = {A, BoxShaded, Blank, FullBlock, CodeEnd};

int textLength(const char* text) { return int(std::strlen(text)); }

// The box covers columns x0 to x0 + w + 1 on rows 10 to 15. A 30-character prompt gives w = 32 and
// x0 = 24, so columns 24 to 57, with 28 cells inside the entry frame. Nothing under it is saved;
// the next listMenu paints over it, which works while the box stays within columns 10 to 71.
void drawBox(int x0, int w, const char* prompt) {
    const int inner = w - 4; // between the entry frame's corners
    putChar(x0, 10, FullBlock, BoxLit);
    repeatChar(x0 + 1, 10, UpperHalf, BoxLit, w);
    putChar(x0 + w + 1, 10, FullBlock, BoxShaded);

    writeCoded(x0, 11, BoxLeft);
    writeField(x0 + 2, 11, prompt, BoxText, w - 2);
    writeCoded(x0 + w, 11, BoxRightShaded);

    writeCoded(x0, 12, BoxLeft);
    putChar(x0 + 2, 12, TopLeft, BoxShaded);
    repeatChar(x0 + 3, 12, HorizontalLine, BoxShaded, inner);
    putChar(x0 + w - 1, 12, TopRight, BoxLit);
    writeCoded(x0 + w, 12, BoxRightLit);

    writeCoded(x0, 13, BoxLeft);
    putChar(x0 + 2, 13, VerticalLine, BoxShaded);
    repeatChar(x0 + 3, 13, Blank, BoxText, inner);
    putChar(x0 + w - 1, 13, VerticalLine, BoxLit);
    writeCoded(x0 + w, 13, BoxRightLit);

    writeCoded(x0, 14, BoxLeft);
    putChar(x0 + 2, 14, BottomLeft, BoxShaded);
    repeatChar(x0 + 3, 14, HorizontalLine, BoxLit, inner);
    putChar(x0 + w - 1, 14, BottomRight, BoxLit);
    writeCoded(x0 + w, 14, BoxRightLit);

    putChar(x0, 15, FullBlock, BoxLit);
    repeatChar(x0 + 1, 15, LowerHalf, BoxShaded, w);
    putChar(x0 + w + 1, 15, FullBlock, BoxShaded);
}

// Each digit shifts the value up by one place: "22F" in base 16 goes 2, 34, 559. Letters count
// only in base 16, so "1A" in base 10 gives -1. No sign, blank or "h" suffix is accepted.
std::int32_t parseDigits(const char* text, std::int32_t base) {
    std::int32_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        std::int32_t digit;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (base == 16 && *p >= 'A' && *p <= 'F') {
            digit = *p - 'A' + 10;
        } else if (base == 16 && *p >= 'a' && *p <= 'f') {
            digit = *p - 'a' + 10;
        } else {
            return -1;
        }
        // Wraps as the 32-bit arithmetic does; the entry boxes hold too few digits to get there.
        value = std::int32_t(std::uint32_t(value) * std::uint32_t(base) + std::uint32_t(digit));
    }
    return value;
}

} // namespace

void drawSetupScreen() {
    // This comes first because it opens the text screen and the mode set clears it.
    setVideoMode(platform::ModeText);
    setCursor(0, 26);
    fillBox(1, 1, 80, 25, ScreenAttribute);
    // The widths 39 and 55 are the exact lengths of Title and HelpText; a longer text would be
    // cut.
    writeField(21, 1, Title, TitleAttribute, 39);
    repeatChar(21, 2, HorizontalLine, TitleAttribute, 39);
    writeField(13, 24, HelpText, TitleAttribute, 55);
    writeCoded(PanelColumn, 4, PanelTop);
    writeCoded(PanelColumn, 5, PanelTitleRow);
    writeCoded(PanelColumn, 6, PanelFrameTop);
    // These 14 rows are the ones listMenu fills, so they must change together with ListTopRow and
    // ListRows.
    for (int row = 7; row <= 20; ++row) writeCoded(PanelColumn, row, PanelFrameRow);
    writeCoded(PanelColumn, 21, PanelFrameBottom);
    writeCoded(PanelColumn, 22, PanelBottom);
}

int listMenu(const char* title, const char* const* items, int count, int initial) {
    const int length = textLength(title);
    // Blanks the whole title row between the panel's edges, so that a shorter title leaves nothing
    // of the one before.
    writeField(8, 5, "", ItemAttribute, 66);
    // Centred on column 40: a title of 17 characters starts at column 32.
    writeField(40 - length / 2, 5, title, ItemAttribute, length);
    int sel = initial;
    // The index of the item on the first list row. It moves only when the selection leaves the 14
    // visible rows.
    int top = 0;
    for (;;) {
        for (int i = 0; i < ListRows; ++i) {
            const int row = ListTopRow + i;
            if (top + i < count) {
                const std::uint8_t attribute = top + i == sel ? SelectedAttribute : ItemAttribute;
                // The blank at column 10 and the 61-cell field after it make the bar fill the
                // frame's whole inside width.
                putChar(10, row, Blank, attribute);
                writeField(11, row, items[top + i], attribute, 61);
            } else {
                // Rows past the last item are blanked too, which removes a longer list or an entry
                // box drawn earlier.
                writeField(10, row, "", ItemAttribute, 62);
            }
        }
        // Ctrl+C does not come back from readKey, which ends the program, so Esc is the one way to
        // cancel here.
        switch (readKey()) {
        case KeyEnter:
            return sel;
        case KeyEsc:
            return -1;
        case KeyUp:
            if (sel > 0) --sel;
            // Scrolls up just far enough to put the selection on the first row.
            if (sel < top) top = sel;
            break;
        case KeyDown:
            if (sel < count - 1) ++sel;
            // Scrolls down just far enough to put it on the last row: with top 0, moving from item
            // 13 to 14 makes top 1, and items 1 to 14 show.
            if (sel > top + ListRows - 1) top = sel - (ListRows - 1);
            break;
        default:
            break;
        }
    }
}

// maximumLength must not exceed the prompt's length less 2, the room inside the entry frame, or
// the field overwrites the frame's right side.
int inputBox(const char* prompt, int maximumLength, char* buffer) {
    const int l = textLength(prompt);
    const int w = l + 2;
    const int x0 = 40 - (l + 3) / 2;
    drawBox(x0, w, prompt);
    int length = 0;
    buffer[0] = '\0';
    int answer = 0;
    for (;;) {
        // The field is padded with blanks to its full width, which erases a character just
        // deleted.
        writeField(x0 + 3, 13, buffer, BoxText, maximumLength);
        setCursor(x0 + 3 + length, 13);
        const std::uint16_t key = readKey();
        if (key == KeyBackspace) {
            if (length > 0) buffer[--length] = '\0';
        } else if (key == KeyEnter) {
            answer = 1;
            break;
        } else if (key == KeyEsc) {
            answer = 0;
            break;
        } else if (key >= 32 && key <= 255 && length < maximumLength) {
            // Extended keys start at 256 and so never get in. Codes from 128 up may turn negative
            // as char; writeField casts them back to the same byte.
            buffer[length++] = char(key);
            buffer[length] = '\0';
        }
    }
    // Row 26 is below the screen, which hides the cursor again for the lists.
    setCursor(1, 26);
    return answer;
}

std::int32_t parseHex(const char* text) { return parseDigits(text, 16); }

std::int32_t parseDecimal(const char* text) { return parseDigits(text, 10); }

} // namespace setup
