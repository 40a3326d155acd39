// The setup dialog's screen, list menu and entry box, cell by cell, and the number parsers.
#include "setup/dialog.h"
#include "setup/screen.h"
#include "text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace testing_text;
using platform::headless::textSnapshots;

// These tests feed scripted keys to the setup screen, the list menu and the entry box and compare
// the resulting character cells with literal values. SetUp clears the screen and draws the
// background before each test, so every box is checked on top of the same panel. Keys have to be
// scripted before the dialog call, which reads them until Enter or Esc. Checks without a buffer
// look at the screen as the call left it, while those given a pointer from shown() look at the
// snapshot of one key read. Columns and rows count from 1, but cursor positions count from 0.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::resetTextScreen();
        setup::drawSetupScreen();
    }
    // The screen as the n-th key read found it.
    const std::uint8_t* shown(std::size_t n) { return textSnapshots().at(n).cells.data(); }
};

TEST_F(DialogTest, SetupScreenTitleUnderlineAndHelpLine) {
    EXPECT_TRUE(runIs(1, 20, 1, ' ', 0x10));
    EXPECT_TRUE(textRunIs(21, 1, "MIDAS Sound System v0.40a configuration", 0x13));
    EXPECT_TRUE(runIs(60, 80, 1, ' ', 0x10));
    // The underline is exactly as long as the 39-character title, columns 21 to 59; the cells on
    // either side must stay blank.
    EXPECT_TRUE(runIs(21, 59, 2, 0xC4, 0x13));
    EXPECT_EQ(cellAt(20, 2), (Cell{' ', 0x10}));
    EXPECT_EQ(cellAt(60, 2), (Cell{' ', 0x10}));
    EXPECT_TRUE(textRunIs(13, 24, "Use arrows to select, Enter to confirm or Esc to cancel", 0x13));
    EXPECT_TRUE(runIs(68, 80, 24, ' ', 0x10));
    EXPECT_TRUE(runIs(1, 80, 3, ' ', 0x10));
    EXPECT_TRUE(runIs(1, 80, 23, ' ', 0x10));
    EXPECT_TRUE(runIs(1, 80, 25, ' ', 0x10));
    // Cursor rows count from 0, so the last visible row is 24 and 25 lies just below the screen.
    EXPECT_EQ(platform::headless::textCursorRow(), 25); // out of sight
}

// The panel looks raised because its left and top edges use the bright foreground (Fh) and its
// right and bottom edges the dark one (8h). The frame inside swaps the two, which makes the list
// area look sunken. An attribute holds the background in its high digit and the foreground in its
// low one.
TEST_F(DialogTest, RaisedPanelRows4To22) {
    // Half blocks make the top and bottom edges half a row high; their background stays 1, the
    // colour of the surrounding screen.
    EXPECT_TRUE(runIs(7, 73, 4, 0xDC, 0x1F));
    EXPECT_EQ(cellAt(74, 4), (Cell{0xDC, 0x18}));
    EXPECT_EQ(cellAt(6, 4), (Cell{' ', 0x10}));
    EXPECT_EQ(cellAt(75, 4), (Cell{' ', 0x10}));

    EXPECT_EQ(cellAt(7, 5), (Cell{0xDB, 0x7F}));
    EXPECT_TRUE(runIs(8, 73, 5, ' ', 0x7F));
    EXPECT_EQ(cellAt(74, 5), (Cell{0xDB, 0x78}));

    const std::vector<Cell> frameTop = {{0xDB, 0x7F}, {' ', 0x7F}, {0xDA, 0x78}};
    for (int x = 7; x <= 9; ++x) EXPECT_EQ(cellAt(x, 6), frameTop[std::size_t(x - 7)]);
    EXPECT_TRUE(runIs(10, 71, 6, 0xC4, 0x78));
    EXPECT_EQ(cellAt(72, 6), (Cell{0xBF, 0x7F}));
    EXPECT_EQ(cellAt(73, 6), (Cell{' ', 0x7F}));
    EXPECT_EQ(cellAt(74, 6), (Cell{0xDB, 0x78}));

    // These 14 rows are the area the list menu fills, one item to a row.
    for (int y = 7; y <= 20; ++y) {
        EXPECT_EQ(cellAt(7, y), (Cell{0xDB, 0x7F})) << y;
        EXPECT_EQ(cellAt(8, y), (Cell{' ', 0x7F})) << y;
        EXPECT_EQ(cellAt(9, y), (Cell{0xB3, 0x78})) << y;
        EXPECT_TRUE(runIs(10, 71, y, ' ', 0x78)) << y;
        EXPECT_EQ(cellAt(72, y), (Cell{0xB3, 0x7F})) << y;
        EXPECT_EQ(cellAt(73, y), (Cell{' ', 0x7F})) << y;
        EXPECT_EQ(cellAt(74, y), (Cell{0xDB, 0x78})) << y;
    }

    EXPECT_EQ(cellAt(9, 21), (Cell{0xC0, 0x78}));
    EXPECT_TRUE(runIs(10, 71, 21, 0xC4, 0x7F));
    EXPECT_EQ(cellAt(72, 21), (Cell{0xD9, 0x7F}));
    EXPECT_EQ(cellAt(74, 21), (Cell{0xDB, 0x78}));

    EXPECT_EQ(cellAt(7, 22), (Cell{0xDF, 0x1F}));
    EXPECT_TRUE(runIs(8, 74, 22, 0xDF, 0x18));
    EXPECT_EQ(cellAt(75, 22), (Cell{' ', 0x10}));
}

TEST_F(DialogTest, ListShowsTitleItemsSelectionAndEmptyRows) {
    const char* items[] = {"2", "3", "4", "5"};
    platform::headless::scriptKeys({platform::KeyEnter});
    // The initial highlight is index 2, so Enter without any movement returns 2 and item "4" is
    // highlighted in row 7 + 2 = 9.
    EXPECT_EQ(setup::listMenu("Select Sound Card IRQ Number", items, 4, 2), 2);
    // Title of 28 characters centred from column 40 - 14 = 26, the rest of row 5 blank in 70h.
    EXPECT_TRUE(runIs(8, 25, 5, ' ', 0x70));
    EXPECT_TRUE(textRunIs(26, 5, "Select Sound Card IRQ Number", 0x70));
    EXPECT_TRUE(runIs(54, 73, 5, ' ', 0x70));
    EXPECT_EQ(cellAt(7, 5), (Cell{0xDB, 0x7F}));
    EXPECT_EQ(cellAt(74, 5), (Cell{0xDB, 0x78}));

    // Each item is drawn with a blank before it, so its text starts in column 11.
    EXPECT_TRUE(textRunIs(10, 7, " 2", 0x70));
    EXPECT_TRUE(runIs(12, 71, 7, ' ', 0x70));
    EXPECT_TRUE(textRunIs(10, 9, " 4", 0x07)); // the selection, across columns 10 to 71
    EXPECT_TRUE(runIs(12, 71, 9, ' ', 0x07));
    EXPECT_TRUE(textRunIs(10, 10, " 5", 0x70));
    // The empty panel has attribute 78h here, so finding 70h shows that the list also repaints the
    // rows it has no items for.
    for (int y = 11; y <= 20; ++y) EXPECT_TRUE(runIs(10, 71, y, ' ', 0x70)) << y;
    EXPECT_EQ(cellAt(9, 9), (Cell{0xB3, 0x78}));
    EXPECT_EQ(cellAt(72, 9), (Cell{0xB3, 0x7F}));
}

TEST_F(DialogTest, SelectCardTitleStartsInColumn32AndLongItemsAreCut) {
    const std::string longItem(70, 'x');
    const char* items[] = {longItem.c_str()};
    platform::headless::scriptKeys({platform::KeyEnter});
    setup::listMenu("Select Sound Card", items, 1, 0);
    // The title has 17 characters and half of that is rounded down: 40 - 8 = 32.
    EXPECT_TRUE(textRunIs(32, 5, "Select Sound Card", 0x70));
    EXPECT_EQ(cellAt(31, 5), (Cell{' ', 0x70}));
    // From column 11 the 70 characters would run to column 80; only the 61 that fit up to column
    // 71 appear, and the frame in column 72 survives.
    EXPECT_TRUE(runIs(11, 71, 7, 'x', 0x07));
    EXPECT_EQ(cellAt(72, 7), (Cell{0xB3, 0x7F}));
}

TEST_F(DialogTest, ListKeysMoveWithinTheItemsOnlyAndOtherKeysDoNothing) {
    const char* items[] = {"a", "b", "c"};
    struct Case {
        std::vector<std::uint16_t> keys;
        int answer;
    };
    // The highlight stops at either end instead of wrapping: from 0, three Downs over three items
    // give 1, 2, 2. Esc answers -1 wherever the highlight is.
    const Case cases[] = {
        {{platform::KeyUp, platform::KeyEnter}, 0},                                   // Up on the first item
        {{platform::KeyDown, platform::KeyDown, platform::KeyDown, platform::KeyEnter}, 2}, // Down on the last
        {{platform::KeyDown, platform::KeyUp, platform::KeyDown, platform::KeyEnter}, 1},
        {{'x', 256 + 0x4D, 256 + 0x49, ' ', platform::KeyBackspace, platform::KeyEnter}, 0},
        {{platform::KeyDown, platform::KeyEsc}, -1},
    };
    for (const Case& c : cases) {
        platform::headless::scriptKeys(c.keys);
        EXPECT_EQ(setup::listMenu("T", items, 3, 0), c.answer);
        // No key left over means that the ignored keys were read and dropped, and that the menu
        // did not return before its final key.
        EXPECT_EQ(platform::headless::keysLeft(), 0u);
    }
}

TEST_F(DialogTest, ListOfMoreThan14ItemsScrollsToKeepTheSelectionInTheWindow) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("item " + std::to_string(i));
    // The pointers are collected only once names is complete, since a vector that grows moves its
    // strings and would leave earlier c_str() pointers dangling.
    std::vector<const char*> items;
    for (const auto& n : names) items.push_back(n.c_str());
    // Two Downs reach item 19; the other 13 must have no effect.
    std::vector<std::uint16_t> keys(15, platform::KeyDown); // from 17 to the last item, 19
    keys.insert(keys.end(), 14, platform::KeyUp);           // from 19 up to 5
    keys.push_back(platform::KeyEnter);
    platform::headless::scriptKeys(keys);
    EXPECT_EQ(setup::listMenu("T", items.data(), 20, 17), 5);
    // The window starts at the first item whatever the initial highlight.
    EXPECT_EQ(textIn(shown(0), 11, 17, 7), "item 0 ");
    EXPECT_EQ(textIn(shown(0), 11, 17, 20), "item 13");
    // After the Downs: items 6 to 19, the last one selected in the bottom row.
    const std::uint8_t* afterDowns = shown(15);
    EXPECT_EQ(textIn(afterDowns, 11, 17, 7), "item 6 ");
    EXPECT_EQ(textIn(afterDowns, 11, 17, 20), "item 19");
    EXPECT_EQ(cellIn(afterDowns, 11, 20).attribute, 0x07);
    EXPECT_EQ(cellIn(afterDowns, 11, 19).attribute, 0x70);
    // After the Ups: the window moved up with the selection to item 5 in the top row.
    const std::uint8_t* afterUps = shown(29);
    EXPECT_EQ(textIn(afterUps, 11, 17, 7), "item 5 ");
    EXPECT_EQ(cellIn(afterUps, 11, 7).attribute, 0x07);
    EXPECT_EQ(textIn(afterUps, 11, 17, 20), "item 18");
}

// The box is sized by its prompt: 50 characters in columns 16 to 65, with a margin column and an
// edge column on each side. That makes w = 50 + 2 = 52 and x0 = 40 - 52 / 2 = 14.
TEST_F(DialogTest, PortEntryBoxSpansColumns14To67) {
    // Three characters and the terminating zero.
    char text[4];
    platform::headless::scriptKeys({platform::KeyEnter});
    setup::inputBox("Enter Sound Card I/O Port Address (in HEXADECIMAL)", 3, text);
    const std::uint8_t* m = shown(0);
    // x0 = 14, w = 52.
    EXPECT_EQ(cellIn(m, 14, 10), (Cell{0xDB, 0x3B}));
    EXPECT_TRUE(runIs(m, 15, 66, 10, 0xDF, 0x3B));
    EXPECT_EQ(cellIn(m, 67, 10), (Cell{0xDB, 0x38}));
    EXPECT_EQ(cellIn(m, 13, 10), (Cell{' ', 0x78})); // the list frame beneath is untouched
    EXPECT_EQ(cellIn(m, 68, 10), (Cell{' ', 0x78}));

    EXPECT_EQ(cellIn(m, 14, 11), (Cell{0xDB, 0x3B}));
    EXPECT_EQ(cellIn(m, 15, 11), (Cell{' ', 0x3B}));
    EXPECT_EQ(textIn(m, 16, 65, 11), "Enter Sound Card I/O Port Address (in HEXADECIMAL)");
    // textIn compares characters only, so the prompt's colour is checked separately on its first
    // letter.
    EXPECT_TRUE(runIs(m, 16, 16, 11, 'E', 0x30));
    EXPECT_EQ(cellIn(m, 66, 11), (Cell{' ', 0x38}));
    EXPECT_EQ(cellIn(m, 67, 11), (Cell{0xDB, 0x38}));

    EXPECT_EQ(cellIn(m, 16, 12), (Cell{0xDA, 0x38}));
    EXPECT_TRUE(runIs(m, 17, 64, 12, 0xC4, 0x38));
    EXPECT_EQ(cellIn(m, 65, 12), (Cell{0xBF, 0x3B}));
    EXPECT_EQ(cellIn(m, 66, 12), (Cell{' ', 0x3B}));
    EXPECT_EQ(cellIn(m, 67, 12), (Cell{0xDB, 0x38}));

    EXPECT_EQ(cellIn(m, 16, 13), (Cell{0xB3, 0x38}));
    // The field is as wide as the frame allows, 48 columns, although only three characters can be
    // typed.
    EXPECT_TRUE(runIs(m, 17, 64, 13, ' ', 0x30));
    EXPECT_EQ(cellIn(m, 65, 13), (Cell{0xB3, 0x3B}));

    EXPECT_EQ(cellIn(m, 16, 14), (Cell{0xC0, 0x38}));
    EXPECT_TRUE(runIs(m, 17, 64, 14, 0xC4, 0x3B));
    EXPECT_EQ(cellIn(m, 65, 14), (Cell{0xD9, 0x3B}));

    EXPECT_EQ(cellIn(m, 14, 15), (Cell{0xDB, 0x3B}));
    EXPECT_TRUE(runIs(m, 15, 66, 15, 0xDC, 0x38));
    EXPECT_EQ(cellIn(m, 67, 15), (Cell{0xDB, 0x38}));
    // The cursor at the insertion point of the entry field while typing.
    EXPECT_EQ(textSnapshots().at(0).cursorColumn, 17 - 1);
    EXPECT_EQ(textSnapshots().at(0).cursorRow, 13 - 1);
}

// With a 30-character prompt w is 32 and x0 = 40 - 16 = 24, so the right edge falls in column 24 +
// 33 = 57.
TEST_F(DialogTest, RateEntryBoxSpansColumns24To57) {
    char text[6];
    platform::headless::scriptKeys({platform::KeyEnter});
    setup::inputBox("Enter Mixing Rate (in DECIMAL)", 5, text);
    const std::uint8_t* m = shown(0);
    EXPECT_EQ(cellIn(m, 24, 10), (Cell{0xDB, 0x3B}));
    EXPECT_EQ(cellIn(m, 57, 10), (Cell{0xDB, 0x38}));
    EXPECT_EQ(cellIn(m, 23, 12), (Cell{' ', 0x78}));
    EXPECT_EQ(cellIn(m, 58, 12), (Cell{' ', 0x78}));
    EXPECT_EQ(textIn(m, 26, 55, 11), "Enter Mixing Rate (in DECIMAL)");
    EXPECT_EQ(cellIn(m, 26, 12), (Cell{0xDA, 0x38}));
    EXPECT_EQ(cellIn(m, 55, 12), (Cell{0xBF, 0x3B}));
    EXPECT_TRUE(runIs(m, 27, 54, 13, ' ', 0x30));
    EXPECT_TRUE(runIs(m, 25, 56, 15, 0xDC, 0x38));
}

TEST_F(DialogTest, EntryTakesCodes32To255UpToTheMaximumAndIgnoresTheRest) {
    struct Case {
        std::vector<std::uint16_t> keys;
        int answer;
        std::string text;
    };
    // Refused keys leave the text and the entry going: codes below 32 or above 255, a character
    // beyond the maximum, and Backspace on an empty field. Esc answers 0 but the text typed so far
    // is still in the buffer, and Enter accepts an empty text with 1.
    const Case cases[] = {
        {{'3', 'e', '0', platform::KeyEnter}, 1, "3e0"},
        {{'2', '2', '0', '5', platform::KeyEnter}, 1, "220"},                       // a fourth is refused
        {{platform::KeyBackspace, '1', platform::KeyEnter}, 1, "1"},                   // Backspace on empty
        {{'1', '2', platform::KeyBackspace, '3', platform::KeyEnter}, 1, "13"},
        {{'a', platform::KeyUp, platform::KeyDown, 256 + 0x4B, 9, 31, 0xDB, platform::KeyEnter}, 1, "a\xDB"},
        {{'1', platform::KeyEsc}, 0, "1"},
        {{platform::KeyEnter}, 1, ""},
    };
    for (const Case& c : cases) {
        // The buffer starts without a zero, so even the case that types nothing depends on
        // inputBox writing the terminator.
        char text[4] = {'?', '?', '?', '?'};
        platform::headless::scriptKeys(c.keys);
        EXPECT_EQ(setup::inputBox("Enter Sound Card I/O Port Address (in HEXADECIMAL)", 3, text), c.answer);
        EXPECT_EQ(std::string(text), c.text);
        EXPECT_EQ(platform::headless::keysLeft(), 0u);
        EXPECT_EQ(platform::headless::textCursorRow(), 25); // hidden again
    }
}

TEST_F(DialogTest, TypedTextIsShownInTheFieldWithTheCursorAfterIt) {
    char text[4];
    platform::headless::scriptKeys({'3', 'e', platform::KeyEnter});
    setup::inputBox("Enter Sound Card I/O Port Address (in HEXADECIMAL)", 3, text);
    // The third key read, Enter, finds both typed characters on the screen and the cursor two
    // columns past the field's start at 17.
    const auto& last = textSnapshots().at(2);
    EXPECT_EQ(textIn(last.cells.data(), 17, 19, 13), "3e ");
    EXPECT_EQ(cellIn(last.cells.data(), 17, 13).attribute, 0x30);
    EXPECT_EQ(last.cursorColumn, 19 - 1);
}

TEST(ParseNumbers, HexAndDecimal) {
    struct Case {
        const char* text;
        std::int32_t hex, decimal;
    };
    // The result -1 marks text that is not a number in that base, while empty text counts as 0.
    // Hex digits may be in either case and a leading blank is refused. Neither parser limits the
    // value to 16 bits: "99999" gives 0x99999 in hex, which is why the results are 32 bits wide.
    const Case cases[] = {
        {"", 0, 0},          {"3e0", 0x3E0, -1},  {"3E0", 0x3E0, -1},   {"22G", -1, -1},
        {"220", 0x220, 220}, {"65535", 0x65535, 65535}, {"65536", 0x65536, 65536},
        {"fFaA", 0xFFAA, -1}, {" 1", -1, -1},     {"-1", -1, -1},       {"99999", 0x99999, 99999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setup::parseHex(c.text), c.hex) << c.text;
        EXPECT_EQ(setup::parseDecimal(c.text), c.decimal) << c.text;
    }
}

} // namespace
