// The first-run sound setup: key scripts through the whole dialog with the settings and the
// answer they leave, the file and console line of the save, and the ways out (Esc, Ctrl+C, a
// sound error, no memory) with the text screen given back before the line.
#include "platform/headless/controls.h"
#include "platform/headless/text_controls.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/errors.h"
#include "setup/dialog.h"
#include "setup/screen.h"
#include "setup/setup.h"
#include "setup/setup_testing.h"
#include "sound/kit_testing.h"
#include "text_screen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace testing_text;
using platform::KeyBackspace;
using platform::KeyDown;
using platform::KeyEnter;
using platform::KeyEsc;
using platform::KeyUp;
using sound::SoundSettings;

// Drives the whole sound setup from scripted keys and checks what it leaves: the settings record,
// the screens it drew, the saved file, the console line or the exit code. A table of key scripts
// covers the dialog's answers, and snapshots taken at each key read show the lists and entry
// boxes. The last group calls the start-up entry point in a temporary folder, where the file is
// looked for and saved; ways out that end the process run in child processes. The device table,
// the allocator hook and the headless platform are shared global state, so resetAll has to run
// before a script is set.
constexpr std::uint16_t F1 = 256 + 0x3B;

// Has to cover every global a test here changes: a detect function left in the device table, or a
// failing allocator left in the hook, would alter the tests that follow in the same process.
void resetAll(bool hostAudio) {
    platform::headless::reset();
    platform::headless::resetTextScreen();
    platform::headless::resetConsole();
    platform::headless::setHostAudioPresent(hostAudio);
    sound::resetSoundDevices();
    setup::setDialogAllocator(nullptr);
}

// Takes the left side by value and appends to that copy, so shared scripts such as Sb16Defaults
// stay unchanged when a case extends them.
std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The parentheses matter: braces would select the constructor that takes a list of elements
// instead of a count and a value.
std::vector<std::uint16_t> repeat(std::uint16_t key, int n) { return std::vector<std::uint16_t>(std::size_t(n), key); }
std::vector<std::uint16_t> typed(const char* text) {
    std::vector<std::uint16_t> keys;
    // The cast to an unsigned byte keeps a character above 7Fh from being sign-extended into a
    // 16-bit code such as FFxxh, which would no longer be its own key.
    for (; *text; ++text) keys.push_back(std::uint8_t(*text));
    return keys;
}

// Compares field by field, so a field added to the settings goes unchecked by the flow cases until
// it is added here and in describe.
bool sameSettings(const SoundSettings& a, const SoundSettings& b) {
    return a.deviceNumber == b.deviceNumber && a.cardType == b.cardType && a.port == b.port && a.irq == b.irq &&
           a.dma == b.dma && a.mixingRate == b.mixingRate && a.outputMode == b.outputMode;
}

// Prints the fields in the order the FlowCase initialisers use, with the port in hexadecimal, so a
// failure can be compared directly with the table: {3, 5, 220h, 5, 1, 44100, 10}.
std::string describe(const SoundSettings& s) {
    char text[96];
    std::snprintf(text, sizeof text, "{%d, %d, %Xh, %u, %u, %u, %u}", s.deviceNumber, s.cardType, unsigned(s.port),
                  unsigned(s.irq), unsigned(s.dma), unsigned(s.mixingRate), unsigned(s.outputMode));
    return text;
}

// Card list: 0 GUS, 1-3 PAS, 4 WSS, 5-9 Sound Blaster (9 the SB16), 10 No Sound. With a host
// output the Sound Blaster 16 is detected and highlighted, without one No Sound.
struct FlowCase {
    const char* name;
    // Decides the starting highlight, and with it how many arrow keys a script needs to reach a
    // card.
    bool hostAudio;
    std::vector<std::uint16_t> keys;
    // 1 when the dialog was confirmed to its end, 0 when it was cancelled.
    int answer;
    // Checked after a cancel too: answers given before Esc stay in the record and later fields
    // remain 0.
    SoundSettings settings;
};

// GoogleTest picks this up when it prints a parameter; without it a failing case would be shown as
// raw bytes.
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

// Stops short of the output mode so that each case can choose its own ending. It must stay above
// FlowCases, whose initialisers copy it: within one source file such objects are initialised in
// order of definition.
const std::vector<std::uint16_t> Sb16Defaults = {KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyEnter}; // card..rate

// Scripts count from the highlight. With host audio it starts on card 9, so nine Ups reach card 0
// and six reach card 3. The port list starts on 220h, the second of seven items, so five Downs
// reach Other; further Downs stay there. Refused input leaves the entry usable: "2a05" keeps 2A0h
// because the fourth digit is dropped, and "220500" keeps 22050. The Gravis card and No Sound skip
// questions, whose fields stay 0. Esc in the card list already leaves device 3, since the detected
// device is stored before the first question.
const FlowCase FlowCases[] = {
    {"Sound Blaster 16 through every question", true, Sb16Defaults + std::vector<std::uint16_t>{KeyDown, KeyEnter}, 1,
     {3, 5, 0x220, 5, 1, 44100, 10}},
    {"Gravis UltraSound: port and output mode only", true,
     repeat(KeyUp, 9) + std::vector<std::uint16_t>{KeyEnter, KeyDown, KeyEnter, KeyDown, KeyEnter}, 1,
     {0, 1, 0x230, 0, 0, 0, 10}},
    {"No Sound ends at once", false, {KeyEnter}, 1, {4, 1, 0, 0, 0, 0, 0}},
    {"No Sound: Down on the last item changes nothing", false, {KeyDown, KeyDown, KeyEnter}, 1, {4, 1, 0, 0, 0, 0, 0}},
    {"Up on the first item changes nothing", true,
     repeat(KeyUp, 12) + std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEnter}, 1, {0, 1, 0x220, 0, 0, 0, 9}},
    {"Pro Audio Spectrum 16 from its own built-in record", true,
     repeat(KeyUp, 6) + std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyUp, KeyEnter, KeyEnter},
     1, {1, 3, 0x388, 15, 5, 38000, 9}},
    {"Other port 3e0", true,
     std::vector<std::uint16_t>{KeyEnter} + repeat(KeyDown, 5) + std::vector<std::uint16_t>{KeyEnter} + typed("3e0") +
         std::vector<std::uint16_t>{KeyEnter, KeyEsc},
     0, {3, 5, 0x3E0, 0, 0, 0, 0}},
    {"Other port 22G opens the box again, a fourth digit is refused", true,
     std::vector<std::uint16_t>{KeyEnter} + repeat(KeyDown, 5) + std::vector<std::uint16_t>{KeyEnter} + typed("22G") +
         std::vector<std::uint16_t>{KeyEnter} + typed("2a05") + std::vector<std::uint16_t>{KeyEnter, KeyEsc},
     0, {3, 5, 0x2A0, 0, 0, 0, 0}},
    {"Other port: Backspace on the empty entry, arrows and F1 ignored", true,
     std::vector<std::uint16_t>{KeyEnter} + repeat(KeyDown, 9) +
         std::vector<std::uint16_t>{KeyEnter, KeyBackspace, KeyUp, F1, '2', KeyBackspace, KeyBackspace, '1',
                                    KeyEnter, KeyEsc},
     0, {3, 5, 0x1, 0, 0, 0, 0}},
    {"Other port: an empty entry is refused", true,
     std::vector<std::uint16_t>{KeyEnter} + repeat(KeyDown, 6) +
         std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEnter, '3', '0', '0', KeyEnter, KeyEsc},
     0, {3, 5, 0x300, 0, 0, 0, 0}},
    {"Other port: Esc in the box cancels the dialog", true,
     std::vector<std::uint16_t>{KeyEnter} + repeat(KeyDown, 5) + std::vector<std::uint16_t>{KeyEnter, '3', KeyEsc}, 0,
     {3, 5, 0, 0, 0, 0, 0}},
    {"Rate 65535 accepted", true,
     std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyDown, KeyEnter} + typed("65535") +
         std::vector<std::uint16_t>{KeyEnter, KeyEnter},
     1, {3, 5, 0x220, 5, 1, 65535, 9}},
    {"Rate 65536 and 99999 refused, a sixth digit refused", true,
     std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyDown, KeyEnter} + typed("65536") +
         std::vector<std::uint16_t>{KeyEnter} + typed("99999") + std::vector<std::uint16_t>{KeyEnter} +
         typed("220500") + std::vector<std::uint16_t>{KeyEnter, KeyEnter},
     1, {3, 5, 0x220, 5, 1, 22050, 9}},
    {"Rate: empty and 0 refused, never a rate of 0", true,
     std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyDown, KeyEnter, KeyEnter} + typed("00") +
         std::vector<std::uint16_t>{KeyEnter} + typed("8") + std::vector<std::uint16_t>{KeyEnter, KeyEnter},
     1, {3, 5, 0x220, 5, 1, 8, 9}},
    {"Rate: Esc in the box cancels the dialog", true,
     std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyDown, KeyEnter, '1', KeyEsc}, 0,
     {3, 5, 0x220, 5, 1, 0, 0}},
    {"IRQ 15 and DMA 7 from the ends of their lists", true,
     std::vector<std::uint16_t>{KeyEnter, KeyEnter} + repeat(KeyDown, 9) + std::vector<std::uint16_t>{KeyEnter} +
         repeat(KeyDown, 5) + std::vector<std::uint16_t>{KeyEnter} + repeat(KeyUp, 6) +
         std::vector<std::uint16_t>{KeyEnter} + repeat(KeyUp, 2) + std::vector<std::uint16_t>{KeyEnter},
     1, {3, 5, 0x220, 15, 7, 8000, 5}},
    {"Esc in the card list", true, {KeyEsc}, 0, {3, 0, 0, 0, 0, 0, 0}},
    {"Esc in the port list", true, {KeyEnter, KeyEsc}, 0, {3, 5, 0, 0, 0, 0, 0}},
    {"Esc in the IRQ list", true, {KeyEnter, KeyEnter, KeyEsc}, 0, {3, 5, 0x220, 0, 0, 0, 0}},
    {"Esc in the DMA list", true, {KeyEnter, KeyEnter, KeyEnter, KeyEsc}, 0, {3, 5, 0x220, 5, 0, 0, 0}},
    {"Esc in the rate list", true, {KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyEsc}, 0, {3, 5, 0x220, 5, 1, 0, 0}},
    {"Esc in the output mode list", true, Sb16Defaults + std::vector<std::uint16_t>{KeyEsc}, 0,
     {3, 5, 0x220, 5, 1, 44100, 0}},
    {"Keys other than arrows, Enter and Esc do nothing in a list", true,
     std::vector<std::uint16_t>{'x', ' ', KeyBackspace, F1, 256 + 0x4D} + Sb16Defaults +
         std::vector<std::uint16_t>{KeyEnter},
     1, {3, 5, 0x220, 5, 1, 44100, 9}},
};

class SetupFlow : public ::testing::TestWithParam<FlowCase> {};

// Runs one script through the dialog and checks the record, the answer and that the script was
// used up. A dialog asking more questions than expected shows as well: an exhausted script reads
// as Esc, which turns an expected answer of 1 into 0.
TEST_P(SetupFlow, LeavesTheSettingsAndTheAnswer) {
    const FlowCase& c = GetParam();
    resetAll(c.hostAudio);
    platform::headless::scriptKeys(c.keys);
    // Zeroed so that fields belonging to skipped or unreached questions compare equal to the zeros
    // in the table.
    SoundSettings settings{};
    EXPECT_EQ(setup::soundSetupDialog(settings), c.answer);
    EXPECT_PRED2(sameSettings, settings, c.settings) << describe(settings) << " instead of " << describe(c.settings);
    EXPECT_EQ(platform::headless::keysLeft(), 0u) << "the dialog read fewer keys than scripted";
    // Rows count from 0 here, so 25 is one below the last visible row.
    EXPECT_EQ(platform::headless::textCursorRow(), 25) << "cursor left in sight";
}

INSTANTIATE_TEST_SUITE_P(Keys, SetupFlow, ::testing::ValuesIn(FlowCases), [](const auto& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores. Two case names that differ only in
    // punctuation would become the same name, which GoogleTest rejects. The cast is needed because
    // isalnum is undefined for negative values.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(std::uint8_t(*p)) ? *p : '_';
    return name;
});

// The screen as the n-th key read found it.
const std::uint8_t* shown(std::size_t n) { return platform::headless::textSnapshots().at(n).cells.data(); }

// The row of the highlighted item in a list (attribute 07h in column 11), 0 when none.
int highlightedRow(const std::uint8_t* cells) {
    // Lists begin on row 7, so item i is on row 7 + i: Sound Blaster 16, item 9, is on row 16.
    for (int y = 7; y <= 20; ++y) {
        if (cellIn(cells, 11, y).attribute == 0x07) return y;
    }
    return 0;
}

// Six Enters give six snapshots, 0 to 5: card, port, IRQ, DMA, rate and output mode. Each shows
// the screen before its key was handled, so the highlight is the default the dialog proposed and
// not the result of a key.
TEST(SetupScreens, DetectedCardHighlightedThenThePortAndIrqOfTheDevice) {
    resetAll(true);
    platform::headless::scriptKeys(Sb16Defaults + std::vector<std::uint16_t>{KeyEnter});
    SoundSettings answers{};
    ASSERT_EQ(setup::soundSetupDialog(answers), 1);
    EXPECT_EQ(textIn(shown(0), 32, 48, 5), "Select Sound Card");
    EXPECT_EQ(textIn(shown(0), 11, 49, 7), "Gravis UltraSound (GF1 hardware mixing)");
    EXPECT_EQ(textIn(shown(0), 11, 18, 17), "No Sound");
    EXPECT_EQ(highlightedRow(shown(0)), 16); // "Sound Blaster 16 (DSP v4.00+)"
    EXPECT_EQ(textIn(shown(0), 11, 39, 16), "Sound Blaster 16 (DSP v4.00+)");

    EXPECT_EQ(textIn(shown(1), 23, 56, 5), "Select Sound Card I/O Port Address");
    const char* ports[] = {"210h", "220h", "230h", "240h", "250h", "260h", "Other"};
    // The last column is inclusive: "210h" has four characters and fills columns 11 to 14, hence
    // 10 plus the length.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(textIn(shown(1), 11, 10 + int(std::strlen(ports[i])), 7 + i), ports[i]);
    EXPECT_EQ(highlightedRow(shown(1)), 8);
    // The port list ends on row 13 while the card list reached row 17, so row 14 would still show
    // a card name if the shorter list did not clear what is below it.
    EXPECT_TRUE(runIs(shown(1), 10, 71, 14, ' ', 0x70)); // the card list's rows below are blanked

    EXPECT_EQ(textIn(shown(2), 26, 53, 5), "Select Sound Card IRQ Number");
    EXPECT_EQ(highlightedRow(shown(2)), 10); // "5"
    EXPECT_EQ(highlightedRow(shown(3)), 8);  // DMA "1"
    EXPECT_EQ(textIn(shown(4), 31, 48, 5), "Select mixing rate");
    EXPECT_EQ(highlightedRow(shown(4)), 13); // "44100Hz"
    EXPECT_EQ(textIn(shown(5), 31, 48, 5), "Select output mode");
    EXPECT_EQ(textIn(shown(5), 11, 23, 10), "16-bit stereo");
    // Third item, though the list has a fourth on row 10: the default is mono, and the stereo
    // cases in the table need one Down.
    EXPECT_EQ(highlightedRow(shown(5)), 9); // "16-bit mono"
}

TEST(SetupScreens, NoSoundHighlightedWithoutASoundOutput) {
    resetAll(false);
    platform::headless::scriptKeys({KeyEnter});
    SoundSettings answers{};
    ASSERT_EQ(setup::soundSetupDialog(answers), 1);
    // Row 17 is item 10, No Sound, the last card in the list.
    EXPECT_EQ(highlightedRow(shown(0)), 17);
}

TEST(SetupScreens, GravisOffersOnlyItsSixteenBitModes) {
    resetAll(true);
    platform::headless::scriptKeys(repeat(KeyUp, 9) + std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEnter});
    SoundSettings answers{};
    ASSERT_EQ(setup::soundSetupDialog(answers), 1);
    // Nine Ups are reads 0 to 8, Enter on the card is read 9 and Enter on the port is read 10, so
    // read 11 finds the output mode list.
    const std::uint8_t* modes = shown(11);
    EXPECT_EQ(textIn(modes, 11, 21, 7), "16-bit mono");
    EXPECT_EQ(textIn(modes, 11, 23, 8), "16-bit stereo");
    // The third row of the list area is blank, which shows that just two modes are offered.
    EXPECT_TRUE(runIs(modes, 10, 71, 9, ' ', 0x70));
    EXPECT_EQ(highlightedRow(modes), 7);
}

// A detect that finds no card but moves the record's port on every call, as a probe of the
// card's ports would: 384h on the table-wide detection, 38Ch when the card has been chosen.
int detectCalls = 0;
// Returns 0, meaning no error, with found at 0, meaning no card. The changed port is the only
// trace it leaves, and its value tells which call the dialog used.
std::uint16_t probingDetect(std::uint16_t& found) {
    ++detectCalls;
    sound::SoundDeviceTable[sound::ProAudioSpectrum].port = detectCalls == 1 ? 0x384 : 0x38C;
    found = 0;
    return 0;
}

// Shows that choosing a card other than the detected one runs its detect again, and that the port
// list takes its highlight from the record after that call. Seven Ups from card 9 reach card 2,
// the second type of device 1.
TEST(SetupScreens, AnotherCardsDetectRunsBeforeItsPortList) {
    resetAll(true);
    detectCalls = 0;
    // Stays in the global table after this test, until the next resetAll.
    sound::SoundDeviceTable[sound::ProAudioSpectrum].detect = probingDetect;
    // Pro Audio Spectrum plus, then the port list, Enter on the highlight, Esc at the IRQ.
    platform::headless::scriptKeys(repeat(KeyUp, 7) + std::vector<std::uint16_t>{KeyEnter, KeyEnter, KeyEsc});
    SoundSettings settings{};
    EXPECT_EQ(setup::soundSetupDialog(settings), 0);
    EXPECT_EQ(detectCalls, 2);
    // Read 8 follows seven Ups and the Enter on the card. A highlight taken from the first
    // detection would stand on 384h instead of 38Ch.
    EXPECT_EQ(highlightedRow(shown(8)), 9); // 38Ch
    EXPECT_EQ(settings.port, 0x38C);
    EXPECT_EQ(settings.cardType, 2);
    EXPECT_EQ(settings.deviceNumber, 1);
}

// Checks that a refused port entry is not kept for editing: G is accepted as a typed character,
// the value is turned down only at Enter, and the box then returns blank with the cursor at its
// start.
TEST(SetupScreens, RefusedEntryOpensTheBoxAgainEmpty) {
    resetAll(true);
    platform::headless::scriptKeys(std::vector<std::uint16_t>{KeyEnter} + repeat(KeyDown, 6) +
                                   std::vector<std::uint16_t>{KeyEnter} + typed("22G") +
                                   std::vector<std::uint16_t>{KeyEnter, KeyEsc});
    SoundSettings answers{};
    EXPECT_EQ(setup::soundSetupDialog(answers), 0);
    // Reads: card, 6 Downs, Enter on Other, then the box: 3 characters and Enter, then the box again.
    const std::size_t first = 1 + 6 + 1;
    // Index 8 is the first read inside the box, so 8 to 10 take "22G" and 11 takes Enter. Snapshot
    // 11 still shows the text, and snapshot 12, the read that gets Esc, shows the new box.
    EXPECT_EQ(textIn(shown(first + 3), 17, 19, 13), "22G");
    EXPECT_EQ(textIn(shown(first + 4), 17, 19, 13), "   ");
    EXPECT_EQ(textIn(shown(first + 4), 16, 65, 11), "Enter Sound Card I/O Port Address (in HEXADECIMAL)");
    // The snapshot counts columns from 0, so the field's first column, 17, is reported as 16.
    EXPECT_EQ(platform::headless::textSnapshots().at(first + 4).cursorColumn, 17 - 1);
}

// Runs in a fresh folder, so that MIDAS.CFG is looked for and written there.
class SetupInFolder : public ::testing::Test {
protected:
    // The working folder belongs to the whole process, so the old one is remembered for TearDown.
    // mkdtemp writes the generated name into its argument, which is why the pattern is a local
    // array and not a string literal.
    void SetUp() override {
        char pattern[] = "/tmp/vartelio-setup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        resetAll(true);
    }
    void TearDown() override {
        // Leaves the folder before deleting it; otherwise the process, and the tests after this
        // one, would be left in a folder that no longer exists.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    // Reads relative to the current folder. A missing file gives an empty vector, so a comparison
    // with expected bytes fails without a separate existence check.
    static std::vector<std::uint8_t> fileBytes(const char* name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path folder;
    std::filesystem::path previous;
};

TEST_F(SetupInFolder, ConfirmedSetupWritesTheFourteenBytesAndItsLineAfterTheScreenCloses) {
    platform::headless::scriptKeys(Sb16Defaults + std::vector<std::uint16_t>{KeyDown, KeyEnter});
    setup::ensureSoundConfig();
    // Seven 16-bit values, low byte first: device 3, card 5, port 220h as 20 02, IRQ 5, DMA 1,
    // rate 44100 = AC44h as 44 AC, output mode 10.
    const std::vector<std::uint8_t> expected = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05,
                                                0x00, 0x01, 0x00, 0x44, 0xAC, 0x0A, 0x00};
    EXPECT_EQ(fileBytes("MIDAS.CFG"), expected);
    EXPECT_EQ(platform::headless::consoleTranscript(), "Configuration written to MIDAS.CFG\n");
    EXPECT_FALSE(platform::textScreenOpen());
    EXPECT_EQ(platform::headless::textScreenCloses(), 1);
}

// The questions No Sound skips are still written, as zeros, so the file keeps its full fourteen
// bytes.
TEST_F(SetupInFolder, NoSoundSavesDeviceFourCardOneAndFiveZeros) {
    platform::headless::setHostAudioPresent(false);
    platform::headless::scriptKeys({KeyEnter});
    setup::ensureSoundConfig();
    const std::vector<std::uint8_t> expected = {4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(fileBytes("MIDAS.CFG"), expected);
}

TEST_F(SetupInFolder, CancelledSetupSavesNothing) {
    // Card and port are answered and Esc comes at the IRQ, so the record is partly filled when the
    // save is declined.
    platform::headless::scriptKeys({KeyEnter, KeyEnter, KeyEsc});
    setup::ensureSoundConfig();
    EXPECT_FALSE(std::filesystem::exists("MIDAS.CFG"));
    EXPECT_EQ(platform::headless::consoleTranscript(), "Configuration NOT saved\n");
    EXPECT_FALSE(platform::textScreenOpen());
}

TEST_F(SetupInFolder, AnExistingFileSkipsTheDialog) {
    // The lower-case name shows that the lookup ignores case on a case-sensitive file system, and
    // the contents show that being there is enough to skip the dialog, valid settings or not.
    std::ofstream("midas.cfg", std::ios::binary) << "anything";
    setup::ensureSoundConfig();
    EXPECT_EQ(platform::headless::textScreenOpens(), 0);
    EXPECT_EQ(platform::headless::consoleTranscript(), "");
}

// A link to nothing in the file's place (an old MIDAS.CFG moved away): the dialog runs and its
// save replaces the link with the file.
TEST_F(SetupInFolder, ALinkToNothingBringsTheDialogAndTheSaveReplacesIt) {
    std::filesystem::create_symlink("moved-away", "MIDAS.CFG");
    platform::headless::setHostAudioPresent(false);
    platform::headless::scriptKeys({KeyEnter});
    setup::ensureSoundConfig();
    // symlink_status looks at the entry itself without following it. A save that wrote through the
    // link would create "moved-away" and leave MIDAS.CFG a link, which fails here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("MIDAS.CFG")));
    EXPECT_EQ(fileBytes("MIDAS.CFG"), (std::vector<std::uint8_t>{4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(platform::headless::consoleTranscript(), "Configuration written to MIDAS.CFG\n");
}

// What no save could replace is said by the start-up's check, before a single question.
TEST_F(SetupInFolder, WhatNoSaveCouldReplaceIsSaidBeforeTheQuestions) {
    struct Case {
        const char* name;
        // Runs in the child process with the case's own folder as the current one, so removing
        // that folder or giving up root does not affect the parent.
        void (*place)();
        const char* line;
    };
    const Case cases[] = {
        {"a folder", [] { std::filesystem::create_directory("MIDAS.CFG"); }, "Unable to open file"},
        {"a FIFO", [] { mkfifo("midas.cfg", 0644); }, "Unable to open file"},
        {"a device", [] { std::filesystem::create_symlink("/dev/null", "MIDAS.CFG"); }, "Unable to open file"},
        {"the current folder removed", [] { std::filesystem::remove(std::filesystem::current_path()); },
         "Invalid path"},
        {"a file that may be neither read nor written",
         [] {
             std::ofstream("MIDAS.CFG") << "old";
             std::filesystem::permissions("MIDAS.CFG", std::filesystem::perms::none);
             std::filesystem::permissions(".", std::filesystem::perms::all);
             // The group is changed first, because after setuid the process no longer has the
             // right to change it. The folder was opened to everyone above so that the refusal
             // comes from the file alone. If dropping root fails, abort ends the child with a
             // signal and the case fails.
             if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::abort(); // root may write anything
         },
         "Access denied"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps one obstacle from being found by the next.
        const std::filesystem::path dir = folder / std::to_string(index++);
        std::filesystem::create_directory(dir);
        // The pattern is anchored at both ends, so the child's error output must be the message
        // and the count alone. With dialogs=0 the text screen was never opened, and the scripted
        // Enter had nothing to answer.
        EXPECT_EXIT(
            {
                std::filesystem::current_path(dir);
                c.place();
                std::atexit([] { std::fprintf(stderr, "dialogs=%d\n", platform::headless::textScreenOpens()); });
                platform::headless::scriptKeys({KeyEnter});
                setup::ensureSoundConfig();
            },
            ::testing::ExitedWithCode(0), std::string("^MIDAS Error: ") + c.line + "\ndialogs=0\n$");
    }
}

// What the child left behind, printed as it exits for the parent to match.
void reportAtExit() {
    // Runs during exit, so it sees the state after the code that ended the program has done its
    // work. Registering it before the setup starts means it reports however the setup reaches
    // exit.
    std::fprintf(stderr, "screen-open=%d file=%d\n", int(platform::textScreenOpen()),
                 int(std::filesystem::exists("MIDAS.CFG")));
}

// The interrupt comes in the port list, after a card has been chosen. The pattern leaves no room
// for another line on the error output.
TEST_F(SetupInFolder, CtrlCInTheDialogEndsWith130SavingNothing) {
    EXPECT_EXIT(
        {
            std::atexit(reportAtExit);
            platform::headless::scriptKeys({KeyEnter, KeyDown, platform::KeyInterrupt});
            setup::ensureSoundConfig();
        },
        ::testing::ExitedWithCode(130), "^screen-open=0 file=0\n$");
}

// Unlike probingDetect, the failure is in the return value: a nonzero code is an error, not a card
// that was not found.
std::uint16_t failingDetect(std::uint16_t& found) {
    found = 0;
    return sound::ErrorHardwareFailure;
}

// Five Ups from card 9 reach card 4, Windows Sound System. The test does not check for unread
// keys, so it holds whether the error comes from the first detection or from choosing the card.
// The message ends the program with code 0.
TEST_F(SetupInFolder, AnErrorFromADetectEndsOnTheNormalScreenWithItsMessage) {
    EXPECT_EXIT(
        {
            std::atexit(reportAtExit);
            sound::SoundDeviceTable[sound::WindowsSoundSystem].detect = failingDetect;
            platform::headless::scriptKeys(repeat(KeyUp, 5) + std::vector<std::uint16_t>{KeyEnter});
            setup::ensureSoundConfig();
        },
        ::testing::ExitedWithCode(0), "^MIDAS Error: Sound Device hardware failure\nscreen-open=0 file=0\n$");
}

TEST_F(SetupInFolder, NoMemoryForTheCardListEndsWithOutOfConventionalMemory) {
    EXPECT_EXIT(
        {
            std::atexit(reportAtExit);
            setup::setDialogAllocator([](std::size_t) -> void* { return nullptr; });
            setup::ensureSoundConfig();
        },
        ::testing::ExitedWithCode(0), "^MIDAS Error: Out of conventional memory\nscreen-open=0 file=0\n$");
}

} // namespace
