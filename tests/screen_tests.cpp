// The text-screen primitives: where cells land in text memory, the drawing strings, the cursor.
#include "platform/display.h"
#include "setup/screen.h"
#include "text_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace testing_text;

// Draws through the setup's screen primitives, then reads cells, cursor and keys back through the
// platform layer. SetUp resets that layer and sets text mode, so a test starts on a screen of
// blanks in 07h; cells beside a drawing are compared with that blank to catch one that runs too
// far. Setup calls take column and row counted from 1, while memory offsets and the reported
// cursor count from 0.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::resetTextScreen();
        setup::setVideoMode(platform::ModeText);
    }
};

TEST_F(ScreenTest, ModeSetClearsToBlanksAndOpensTheTextScreen) {
    setup::putChar(5, 5, 'x', 0x4E);
    setup::setVideoMode(platform::ModeText);
    EXPECT_TRUE(runIs(1, 80, 5, ' ', 0x07));
    EXPECT_TRUE(platform::textScreenOpen());
    // Two mode sets have run by now, SetUp's and this test's; the second clears the screen but
    // must not count as another opening.
    EXPECT_EQ(platform::headless::textScreenOpens(), 1);
}

TEST_F(ScreenTest, CellXYIsAtOffsetOfRowTimes160PlusColumnTimes2) {
    setup::putChar(80, 25, 0xDB, 0x1F);
    setup::putChar(1, 1, 'A', 0x13);
    setup::putChar(7, 4, 'B', 0x70);
    const std::uint8_t* m = platform::textMemory();
    // The last cell: 24 * 160 + 79 * 2 = 3998, with its attribute at 3999, the final byte of 80x25
    // text memory.
    EXPECT_EQ(m[(25 - 1) * 160 + (80 - 1) * 2], 0xDB);
    EXPECT_EQ(m[(25 - 1) * 160 + (80 - 1) * 2 + 1], 0x1F);
    EXPECT_EQ(m[0], 'A');
    EXPECT_EQ(m[(4 - 1) * 160 + (7 - 1) * 2], 'B');
}

TEST_F(ScreenTest, FillBoxIncludesItsCorners) {
    setup::fillBox(3, 2, 6, 4, 0x10);
    for (int y = 2; y <= 4; ++y) {
        EXPECT_TRUE(runIs(3, 6, y, ' ', 0x10)) << y;
        EXPECT_EQ(cellAt(2, y), (Cell{' ', 0x07}));
        EXPECT_EQ(cellAt(7, y), (Cell{' ', 0x07}));
    }
    EXPECT_TRUE(runIs(3, 6, 5, ' ', 0x07));
}

TEST_F(ScreenTest, WriteFieldCutsAtTheWidthAndPadsWithBlanks) {
    setup::writeField(10, 3, "abcdef", 0x30, 3);
    EXPECT_TRUE(textRunIs(10, 3, "abc", 0x30));
    EXPECT_EQ(cellAt(13, 3), (Cell{' ', 0x07}));
    setup::writeField(10, 4, "ab", 0x70, 5);
    EXPECT_TRUE(textRunIs(10, 4, "ab   ", 0x70));
    EXPECT_EQ(cellAt(15, 4), (Cell{' ', 0x07}));
}

TEST_F(ScreenTest, DrawingStringRunsAttributesAndRawCodes) {
    // Starts in 07h; FFh 1Eh switches; 7Fh 3 C4h is a run; a run of 7Fh and of FFh draws those codes.
    const std::uint8_t drawing[] = {'a', 0xFF, 0x1E, 'b', 0x7F, 3, 0xC4, 0x7F, 1, 0x7F, 0x7F, 1, 0xFF, 'c', 0x00};
    setup::writeCoded(2, 6, drawing);
    EXPECT_EQ(cellAt(2, 6), (Cell{'a', 0x07}));
    EXPECT_EQ(cellAt(3, 6), (Cell{'b', 0x1E}));
    EXPECT_TRUE(runIs(4, 6, 6, 0xC4, 0x1E));
    EXPECT_EQ(cellAt(7, 6), (Cell{0x7F, 0x1E}));
    EXPECT_EQ(cellAt(8, 6), (Cell{0xFF, 0x1E}));
    EXPECT_EQ(cellAt(9, 6), (Cell{'c', 0x1E}));
    EXPECT_EQ(cellAt(10, 6), (Cell{' ', 0x07}));
}

TEST_F(ScreenTest, CellsOffTheScreenAreDroppedNotWrittenPastTextMemory) {
    // Only columns 79 and 80 of the ten cells exist; the other eight would lie beyond the end of
    // text memory.
    setup::repeatChar(79, 25, 'z', 0x4F, 10);
    EXPECT_EQ(cellAt(79, 25), (Cell{'z', 0x4F}));
    EXPECT_EQ(cellAt(80, 25), (Cell{'z', 0x4F}));
    EXPECT_EQ(cellAt(1, 1), (Cell{' ', 0x07}));
}

TEST_F(ScreenTest, CursorIsTheBiosCursorOneBelowTheScreenIsOutOfSight) {
    setup::setCursor(17, 13);
    EXPECT_EQ(platform::headless::textCursorColumn(), 16);
    EXPECT_EQ(platform::headless::textCursorRow(), 12);
    setup::setCursor(0, 26);
    // Column 0 less one wraps to FFh in a byte; row 26 becomes 25, one past the last visible row,
    // 24.
    EXPECT_EQ(platform::headless::textCursorColumn(), 0xFF);
    EXPECT_EQ(platform::headless::textCursorRow(), 25);
}

TEST_F(ScreenTest, KeysAreReadAsScriptedAndEscAtTheEnd) {
    platform::headless::scriptKeys({platform::KeyUp, 'a', platform::KeyEnter});
    EXPECT_EQ(setup::readKey(), platform::KeyUp);
    EXPECT_EQ(setup::readKey(), 'a');
    EXPECT_EQ(setup::readKey(), platform::KeyEnter);
    EXPECT_EQ(setup::readKey(), platform::KeyEsc);
}

TEST_F(ScreenTest, CtrlCEndsWith130AndGivesTheTerminalBack) {
    // The exit happens in a child process. Exit handlers run last registered first, so a screen
    // closed only by an earlier handler would still print open=1.
    EXPECT_EXIT(
        {
            platform::headless::scriptKeys({platform::KeyInterrupt});
            std::atexit([] { std::fprintf(stderr, "open=%d\n", int(platform::textScreenOpen())); });
            setup::readKey();
        },
        ::testing::ExitedWithCode(130), "open=0");
}

} // namespace
