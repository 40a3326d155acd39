// The sound kit: what it refuses, which device it chooses and what that device opens, the stage
// record and the close order, the loader's codes, and the exits that end the program on a sound
// error (each exit in a child process).
#include "sound_fixture.h"

#include "sound/errors.h"
#include "sound/kit_testing.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace {

using sound::SoundDeviceTable;

// 0xFFFF marks a port, IRQ or DMA as unset and -1 a card type as unset, so a call that names only
// device, rate and mode leaves the hardware values to detection or to the device's record.
sound::SoundSettings settingsOf(std::int16_t device, std::uint16_t rate, std::uint16_t mode, std::uint16_t port = 0xFFFF,
                                std::uint16_t irq = 0xFFFF, std::uint16_t dma = 0xFFFF, std::int16_t cardType = -1) {
    // The struct's order is not that of the parameters: the card type comes second, the rate and
    // mode last. Port, IRQ, DMA, rate and mode share one type, so a swap among them would still
    // compile.
    return {device, cardType, port, irq, dma, rate, mode};
}

using KitTest = SoundTest;

TEST_F(KitTest, RefusesWhatMustNotReachADevice) {
    struct Case {
        const char* name;
        std::int16_t device;
        std::uint16_t rate;
        bool hostPresent;
        std::uint16_t code;
        int chosen; // the current device after the start, -1 none
    };
    // Device -1 asks for detection. A device number outside the table is refused before a device
    // is chosen, so none is current afterwards. A rate of 0 is refused only once the device is
    // known, because devices 0 and 4 accept it, so there the chosen device stays current.
    const Case cases[] = {
        {"device number 5", 5, 44100, true, 22, -1},
        {"device number -2", -2, 44100, true, 22, -1},
        {"device number 7FFFh", 0x7FFF, 44100, true, 22, -1},
        {"Sound Blaster at 0 Hz", 3, 0, true, 22, 3},
        {"Pro Audio Spectrum at 0 Hz", 1, 0, true, 22, 1},
        {"Windows Sound System at 0 Hz", 2, 0, true, 22, 2},
        {"detected Sound Blaster at 0 Hz", -1, 0, true, 22, 3},
        {"Gravis UltraSound does not take the rate", 0, 0, true, 0, 0},
        {"No Sound does not take the rate", 4, 0, true, 0, 4},
        {"nothing detected: No Sound", -1, 0, false, 0, 4},
        {"a chosen Sound Blaster with no host output", 3, 44100, false, 21, 3},
        {"Sound Blaster at 1 Hz", 3, 1, true, 0, 3},
    };
    for (const Case& c : cases) {
        platform::headless::reset();
        // A start can write detected or given values into the table's records, so without this
        // reset one case would leak into the next.
        sound::resetSoundDevices();
        platform::headless::setHostAudioPresent(c.hostPresent);
        EXPECT_EQ(sound::startSoundKit(settingsOf(c.device, c.rate, 10)), c.code) << c.name;
        EXPECT_EQ(sound::currentSoundDeviceIndex(), c.chosen) << c.name;
        // The output is open exactly when the start succeeded. That includes device 4, which opens
        // a silent one even when no host output is present.
        EXPECT_EQ(platform::headless::audioState().open, c.code == 0) << c.name;
        // Refused arguments must stop the start before its first stage. Code 21 is left out of
        // this check because a device that fails to start does so with the timer already
        // installed.
        if (c.code == sound::ErrorInvalidArguments) {
            EXPECT_FALSE(sound::stageMarked(sound::StageTimerInstalled)) << c.name;
        }
        // The close also runs after a start that failed, so it has to cope with a kit that is only
        // partly up or not up at all.
        sound::closeSoundKit();
        EXPECT_FALSE(platform::headless::audioState().open) << c.name;
    }
}

TEST_F(KitTest, DetectionFindsTheHostOutputAsASoundBlaster16ElseNoSound) {
    // Device -1 with port, IRQ, DMA and card type unset leaves the whole choice to detection; mode
    // 0 names no output mode.
    const sound::SoundSettings found = settingsOf(-1, 44100, 0);
    ASSERT_EQ(sound::startSoundKit(found), 0);
    EXPECT_EQ(sound::currentSoundDeviceIndex(), 3);
    const sound::SoundDevice& blaster = SoundDeviceTable[3];
    EXPECT_EQ(blaster.port, 0x220);
    EXPECT_EQ(blaster.irq, 5);
    EXPECT_EQ(blaster.dma, 1);
    EXPECT_EQ(blaster.cardType, 5);
    sound::closeSoundKit();

    platform::headless::setHostAudioPresent(false);
    // The first half left card type 5 in record 3. Only after this reset does a 0 there show that
    // the second detection wrote nothing.
    sound::resetSoundDevices();
    ASSERT_EQ(sound::startSoundKit(found), 0);
    EXPECT_EQ(sound::currentSoundDeviceIndex(), 4);
    EXPECT_EQ(SoundDeviceTable[3].cardType, 0); // nothing found, nothing set
    EXPECT_EQ(platform::headless::audioState().sink, platform::AudioSink::Silent);
    sound::closeSoundKit();
}

TEST_F(KitTest, DeviceDetectsOnlyWhenPortIrqAndDmaAreAllUnset) {
    struct Case {
        const char* name;
        std::int16_t device;
        std::uint16_t port, irq, dma;
        std::int16_t cardType;
        std::uint16_t wantPort;
        std::uint8_t wantIrq, wantDma;
        std::uint16_t wantCard;
    };
    // Before each start the Sound Blaster record holds IRQ 9, as a detection earlier in the run
    // could have left it; a detection now sets IRQ 5.
    const Case cases[] = {
        {"all three unset: detect", 3, 0xFFFF, 0xFFFF, 0xFFFF, -1, 0x220, 5, 1, 5},
        {"port set: no detect, the record's IRQ and DMA", 3, 0x240, 0xFFFF, 0xFFFF, -1, 0x240, 9, 1, 0},
        {"all set, card type given", 3, 0x260, 7, 5, 4, 0x260, 7, 5, 4},
        {"only the low bytes of IRQ and DMA", 3, 0x220, 0x010A, 0xFF03, -1, 0x220, 10, 3, 0},
        {"the dialog's zeros for a device that asks less", 0, 0x240, 0, 0, 1, 0x240, 0, 0, 1},
    };
    for (const Case& c : cases) {
        sound::resetSoundDevices();
        // This has to come after the reset, which would overwrite it, and before the start.
        // Because 9 differs from the detected 5, the IRQ tells afterwards whether detection ran.
        SoundDeviceTable[3].irq = 9;
        ASSERT_EQ(sound::startSoundKit(settingsOf(c.device, 44100, 10, c.port, c.irq, c.dma, c.cardType)), 0) << c.name;
        const sound::SoundDevice& d = SoundDeviceTable[c.device];
        EXPECT_EQ(d.port, c.wantPort) << c.name;
        // The record keeps IRQ and DMA as single bytes. 0x010A is not 0xFFFF, so it counts as
        // given and its low byte 0x0A yields IRQ 10; in the same way 0xFF03 yields DMA 3.
        EXPECT_EQ(d.irq, c.wantIrq) << c.name;
        EXPECT_EQ(d.dma, c.wantDma) << c.name;
        // A card type of -1 with no detection leaves the record's own value, 0 after the reset.
        EXPECT_EQ(d.cardType, c.wantCard) << c.name;
        sound::closeSoundKit();
    }
}

TEST_F(KitTest, EachDeviceOpensTheOutputItCanPlay) {
    struct Case {
        const char* name;
        std::int16_t device;
        std::uint16_t rate, mode;
        std::uint32_t openRate;
        int channels, bits;
        platform::AudioSink sink;
    };
    using platform::AudioSink;
    // The mode is a set of bits: 1 mono, 2 stereo, 4 for 8 bits, 8 for 16 bits, so 10 is 16-bit
    // stereo and 5 is 8-bit mono. Device 0 keeps the mono of mode 5 but not its 8 bits. For device
    // 3 a rate outside the host's range moves to the nearer limit: 65535 opens at 49170 and 1000
    // at 4000.
    const Case cases[] = {
        {"16-bit stereo", 3, 44100, 10, 44100, 2, 16, AudioSink::Host},
        {"no mode named: the best", 3, 44100, 0, 44100, 2, 16, AudioSink::Host},
        {"8-bit mono", 3, 11025, 5, 11025, 1, 8, AudioSink::Host},
        {"8-bit stereo", 1, 22050, 6, 22050, 2, 8, AudioSink::Host},
        {"16-bit mono", 2, 32000, 9, 32000, 1, 16, AudioSink::Host},
        {"GUS: 16-bit only, its own rate", 0, 8000, 5, 44100, 1, 16, AudioSink::Host},
        {"above the host's range", 3, 65535, 10, 49170, 2, 16, AudioSink::Host},
        {"below the host's range", 3, 1000, 10, 4000, 2, 16, AudioSink::Host},
        {"No Sound", 4, 44100, 10, 8000, 1, 8, AudioSink::Silent},
    };
    for (const Case& c : cases) {
        // Port, IRQ, DMA and card type are all given, so no detection takes part and the opened
        // format depends on device, rate and mode alone.
        ASSERT_EQ(sound::startSoundKit(settingsOf(c.device, c.rate, c.mode, 0x220, 5, 1, 1)), 0) << c.name;
        // The state is copied while the output is still open; after the close it would no longer
        // describe the format under test.
        const auto state = platform::headless::audioState();
        EXPECT_TRUE(state.running) << c.name;
        EXPECT_EQ(state.sink, c.sink) << c.name;
        EXPECT_EQ(state.format.rate, c.openRate) << c.name;
        EXPECT_EQ(state.format.channels, c.channels) << c.name;
        EXPECT_EQ(state.format.bits, c.bits) << c.name;
        sound::closeSoundKit();
    }
}

TEST_F(KitTest, DeviceThatFailsToStartGives21) {
    platform::headless::failAudioOpen(true);
    // The failure stays switched on for all five starts. Device 4 is among them because its silent
    // output goes through the same open and can fail like the others.
    for (std::int16_t device : {0, 1, 2, 3, 4}) {
        EXPECT_EQ(sound::startSoundKit(settingsOf(device, 44100, 10, 0x220, 5, 1, 1)), sound::ErrorHardwareFailure) << device;
        // The timer goes in before the device starts, so a failed device leaves the timer stage
        // marked. The close at the end of the pass has to undo it before the next start.
        EXPECT_TRUE(sound::stageMarked(sound::StageTimerInstalled));
        EXPECT_FALSE(sound::stageMarked(sound::StageDeviceStarted));
        sound::closeSoundKit();
    }
}

TEST_F(KitTest, DeviceTableHoldsTheFiveDrivers) {
    // Rules every record keeps: a card type name for each type, its own port among its ports, and
    // only the five question bits (and the unread bit 5) asked.
    int cards = 0;
    for (int i = 0; i < sound::SoundDeviceCount; ++i) {
        const sound::SoundDevice& d = SoundDeviceTable[i];
        SCOPED_TRACE(d.identification);
        EXPECT_TRUE(std::string_view(d.identification).find(" Sound Device v") != std::string_view::npos);
        ASSERT_GT(d.cardTypeCount, 0);
        for (int t = 0; t < d.cardTypeCount; ++t) EXPECT_NE(d.cardTypeNames[t], nullptr);
        if (d.portCount > 0) {
            // std::find returns the end pointer when the value is absent, so a result other than
            // the end means the record's preset port is one the device offers. Records without
            // ports skip this check.
            EXPECT_NE(std::find(d.ports, d.ports + d.portCount, d.port), d.ports + d.portCount);
        }
        // The mask clears the low six bits, so what remains is a question bit outside the known
        // ones.
        EXPECT_EQ(d.questionMask & ~0x3Fu, 0u);
        cards += d.cardTypeCount;
    }
    EXPECT_EQ(cards, 11);
    // The values the dialog and the kit depend on.
    const sound::SoundDevice& gus = SoundDeviceTable[sound::GravisUltraSound];
    EXPECT_EQ(gus.questionMask, sound::AskPort | sound::AskOutputMode);
    // The 8-bit mode bit is absent here, which is why this device opens 16-bit output even when
    // mode 5 asks for 8 bits.
    EXPECT_EQ(gus.modeMask, sound::ModeMono | sound::ModeStereo | sound::Mode16Bit);
    const sound::SoundDevice& blaster = SoundDeviceTable[sound::SoundBlaster];
    EXPECT_EQ(blaster.questionMask, 0x3F);
    EXPECT_EQ(blaster.modeMask, 0x0F);
    // The record holds a pointer and a count, so the ports are copied into a vector to compare
    // contents and order instead of addresses.
    EXPECT_EQ(std::vector<std::uint16_t>(blaster.ports, blaster.ports + blaster.portCount),
              (std::vector<std::uint16_t>{0x210, 0x220, 0x230, 0x240, 0x250, 0x260}));
    EXPECT_STREQ(blaster.cardTypeNames[0], "Sound Blaster 1.0 or clone (DSP v1.xx)");
    // Card types count from 1 with 0 for not set, while the names are indexed from 0: the detected
    // card type 5 is the name at index 4.
    EXPECT_STREQ(blaster.cardTypeNames[4], "Sound Blaster 16 (DSP v4.00+)");
    EXPECT_EQ(blaster.cardType, 0); // set by detection
    const sound::SoundDevice& none = SoundDeviceTable[sound::NoSound];
    EXPECT_EQ(none.questionMask, 0);
    EXPECT_EQ(none.portCount, 0);
    EXPECT_STREQ(none.cardTypeNames[0], "No Sound");
    // Detection runs in table order and stops at the first present device.
    std::int16_t found = -1;
    // The return value is an error code and the device number comes back through the argument. It
    // starts at -1, so a call that found nothing could not pass the next check by accident.
    EXPECT_EQ(sound::detectSoundDevice(found), 0);
    EXPECT_EQ(found, sound::SoundBlaster);
}

// Stage changes in the order they happened.
std::vector<std::pair<sound::Stage, bool>> stageLog;
// The listener is a plain function with no object of its own, so the log it fills lives at
// namespace scope and each test clears it before use.
void logStage(sound::Stage stage, bool marked) { stageLog.emplace_back(stage, marked); }

// Stages are taken as ints so that a test can pass either the named constants or bare numbers. {0,
// 1} with false gives the pairs (stage 0, false), (stage 1, false).
std::vector<std::pair<sound::Stage, bool>> expectedLog(std::initializer_list<int> stages, bool marked) {
    std::vector<std::pair<sound::Stage, bool>> log;
    for (int s : stages) log.emplace_back(sound::Stage(s), marked);
    return log;
}

TEST_F(KitTest, StartMarksStagesAndTheCloseUndoesThemInTableOrder) {
    using namespace sound;
    testfiles::writeShowFiles(3);
    stageLog.clear();
    setStageListener(logStage);
    startMusic();
    // The start order is not the numeric order of the stages. The timer, the device and the link
    // between them come first, yet they are the last to be undone: they hold numbers 6, 5 and 4.
    EXPECT_EQ(stageLog, expectedLog({StageTimerInstalled, StageDeviceStarted, StageTimerDrivesDevice, StagePlayerStarted,
                                     StageChannelsOpen, StageModulePlaying, StageTickRegistered},
                                    true));
    EXPECT_EQ(SoundDeviceTable[3].channelsOpen, 2);

    stageLog.clear();
    closeSoundKit();
    // The close walks the stage numbers upwards, so whatever uses the device is undone before the
    // device, and the timer goes last.
    EXPECT_EQ(stageLog, expectedLog({0, 1, 2, 3, 4, 5, 6}, false));
    EXPECT_EQ(currentPlayer(), nullptr);
    EXPECT_EQ(currentSoundDeviceIndex(), -1);
    EXPECT_FALSE(platform::headless::audioState().open);
}

TEST_F(KitTest, StopMusicStopsTheModuleFirstThenClosesTheRest) {
    using namespace sound;
    testfiles::writeShowFiles(3);
    startMusic();
    stageLog.clear();
    // The listener is set only after the music has started, so the log holds nothing but what
    // stopMusic undoes.
    setStageListener(logStage);
    stopMusic();
    EXPECT_EQ(stageLog, expectedLog({0, 1, 2, 3, 4, 5, 6}, false));
    EXPECT_EQ(SoundDeviceTable[3].channelsOpen, 0);
    EXPECT_FALSE(platform::headless::audioState().open);
    // A second close finds nothing marked and does nothing.
    stageLog.clear();
    closeSoundKit();
    EXPECT_TRUE(stageLog.empty());
}

TEST_F(KitTest, LoaderCodes) {
    struct Case {
        const char* name;
        std::uint16_t code;
        void (*make)();
    };
    // These helpers are static so that the makers in the table can use them without capturing. A
    // lambda that captures could not convert to the plain function pointer the table holds.
    static auto writeModule = [](const s3m::Module& m) { testfiles::writeBytes("vartelio.s3m", s3m::write(m)); };
    static auto withInstrument = [](void (*change)(s3m::Instrument&)) {
        auto m = testfiles::songOf(1, {0});
        change(m.instruments[0]);
        writeModule(m);
    };
    // Overwrites one byte of an otherwise valid file, so the resulting code can only come from the
    // field at that offset.
    static auto patched = [](std::size_t at, std::uint8_t value) {
        auto bytes = s3m::write(testfiles::songOf(1, {0}));
        bytes[at] = value;
        testfiles::writeBytes("vartelio.s3m", bytes);
    };
    // Code 14 is for instrument kinds the format knows but this loader does not play, 15 for
    // content that is not a valid module: type 7 gives 14, type 8 gives 15. Sample length has its
    // limit between 65519 bytes, which loads, and 65520, which gives 16. The FIFO has to be
    // refused without waiting for a writer, or the test would hang. /proc/self/mem opens like a
    // file, but reading at its start fails, which gives the read error.
    const Case cases[] = {
        {"a plain module", 0, [] { writeModule(testfiles::songOf(1, {0})); }},
        {"an empty instrument slot", 0,
         [] { withInstrument([](s3m::Instrument& i) { i = {}; i.type = s3m::InstrumentEmpty; }); }},
        {"a sample of 65519 bytes", 0,
         [] { withInstrument([](s3m::Instrument& i) { i.data.assign(65519, 1); i.loop = false; }); }},
        {"VARTELIO.S3M in capitals", 0,
         [] { testfiles::writeBytes("VARTELIO.S3M", s3m::write(testfiles::songOf(1, {0}))); }},
        {"no file", 23, [] {}},
        {"a directory of that name", 13, [] { std::filesystem::create_directory("vartelio.s3m"); }},
        {"a FIFO of that name", 13, [] { mkfifo("vartelio.s3m", 0644); }},
        {"a read error", 24, [] { std::filesystem::create_symlink("/proc/self/mem", "vartelio.s3m"); }},
        {"shorter than its header", 29,
         [] {
             auto bytes = s3m::write(testfiles::songOf(1, {0}));
             // An S3M header takes 96 bytes, so 95 is the longest file that still lacks part of
             // it.
             bytes.resize(95);
             testfiles::writeBytes("vartelio.s3m", bytes);
         }},
        {"the file ends inside a sample", 29,
         [] {
             auto bytes = s3m::write(testfiles::songOf(1, {0}));
             bytes.resize(bytes.size() - 16);
             testfiles::writeBytes("vartelio.s3m", bytes);
         }},
        {"no SCRM", 15, [] { patched(44, 'X'); }},
        {"text under the module's name", 15,
         [] { testfiles::writeBytes("vartelio.s3m", std::vector<std::uint8_t>(200, 'a')); }},
        {"an unknown file type byte", 15, [] { patched(29, 17); }},
        {"an unknown sample format", 15, [] { patched(42, 3); }},
        {"an order list of nothing but 255", 15, [] { writeModule(testfiles::songOf(1, {255, 255})); }},
        {"an order list of nothing but 254", 15, [] { writeModule(testfiles::songOf(1, {254, 254})); }},
        {"a sample of 65520 bytes", 16,
         [] { withInstrument([](s3m::Instrument& i) { i.data.assign(65520, 1); i.loop = false; }); }},
        {"an AdLib melody instrument", 14,
         [] { withInstrument([](s3m::Instrument& i) { i.type = s3m::InstrumentAdlibMelody; }); }},
        {"an AdLib drum", 14, [] { withInstrument([](s3m::Instrument& i) { i.type = 7; }); }},
        {"an unknown instrument type", 15, [] { withInstrument([](s3m::Instrument& i) { i.type = 8; }); }},
        {"a stereo sample", 14, [] { withInstrument([](s3m::Instrument& i) { i.stereo = true; }); }},
        {"a 16-bit sample", 14, [] { withInstrument([](s3m::Instrument& i) { i.sixteenBit = true; }); }},
        {"a packed sample", 14, [] { withInstrument([](s3m::Instrument& i) { i.packing = 1; }); }},
    };
    const std::filesystem::path here = std::filesystem::current_path();
    for (const Case& c : cases) {
        // The case's index in the array names its directory, which works only because c is a
        // reference into the array. A directory per case keeps one case's file, link or FIFO from
        // being found by the next.
        const std::filesystem::path dir = here / std::to_string(&c - cases);
        std::filesystem::create_directory(dir);
        // The makers and the loader both use relative names, so the directory has to change before
        // either runs.
        std::filesystem::current_path(dir);
        c.make();
        sound::Module* module = nullptr;
        EXPECT_EQ(sound::loadModule("vartelio.s3m", &sound::S3mPlayer, nullptr, module), c.code) << c.name;
        // The module pointer has to agree with the code: set on success and still null on failure,
        // so a caller has nothing to free after an error.
        EXPECT_EQ(module != nullptr, c.code == 0) << c.name;
        if (module) sound::freeModule(module);
        std::filesystem::current_path(here);
    }
}

TEST_F(KitTest, LoaderHandsEachSampleToTheCallback) {
    auto m = testfiles::songOf(1, {0});
    m.instruments.push_back(testfiles::rampInstrument());
    m.instruments.back().data.resize(100);
    // The loop end moves with the shortened data; left alone it would point past the sample's 100
    // bytes.
    m.instruments.back().loopEnd = 100;
    testfiles::writeBytes("vartelio.s3m", s3m::write(m));
    // The callback is a lambda without captures and can reach only static data. As a static
    // outlives the test, it is cleared before use.
    static std::vector<std::pair<int, std::uint32_t>> seen;
    seen.clear();
    sound::Module* module = nullptr;
    ASSERT_EQ(sound::loadModule("vartelio.s3m", &sound::S3mPlayer,
                                [](std::uint16_t i, const std::uint8_t*, std::uint32_t n) { seen.emplace_back(i, n); },
                                module),
              0);
    // Samples arrive in instrument order, numbered from 1, with their length in bytes: 256 for the
    // song's own instrument and 100 for the shortened one.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::uint32_t>>{{1, 256}, {2, 100}}));
    sound::freeModule(module);
}

// ---- The exits, each in a child process. ----

// Printed at the child's exit: mode, audio device, the console as written, the stages undone.
std::string undone;
// Runs in the child after the sound code has called exit, so it shows the state the program really
// ends in. It writes to stderr because that is the stream EXPECT_EXIT matches.
void reportAtExit() {
    std::fprintf(stderr, "[mode=%d audio=%s undone=%s console=%s]\n", int(platform::headless::currentMode()),
                 platform::headless::audioState().open ? "open" : "closed", undone.c_str(),
                 platform::headless::consoleTranscript().c_str());
}
void noteUndone(sound::Stage stage, bool marked) {
    // Only undone stages are noted, one digit for each. Stage numbers run from 0 to 6, so a string
    // such as 456 reads without separators.
    if (!marked) undone += std::to_string(int(stage));
}

void startChild() {
    platform::headless::reset();
    undone.clear();
    sound::setStageListener(noteUndone);
    // Handlers run in reverse order of registration, mixed with the destructors of static objects.
    // The string undone was built before this call, so it still exists when the report reads it.
    std::atexit(reportAtExit);
    // Graphics mode is set last, as in a running show, so the report can tell whether the exit
    // changed the mode.
    gfx::setGraphicsMode();
}

using SoundExitTest = SoundTest;

TEST_F(SoundExitTest, MissingModuleClosesTheStartedKitAndEndsOnItsLine) {
    // The module is loaded after the timer, the device and their link are up but before the player
    // starts. Those three stages are therefore the ones to undo, in the order 4, 5, 6. The process
    // ends with status 0 even on an error.
    EXPECT_EXIT(
        {
            testfiles::writeShowFiles(3);
            std::filesystem::remove("vartelio.s3m");
            startChild();
            sound::startMusic();
        },
        ::testing::ExitedWithCode(0),
        "\\[mode=3 audio=closed undone=456 console=<clear>MIDAS Error: File does not exist\n\\]");
}

TEST_F(SoundExitTest, AnotherFormatUnderTheModulesNameIsAnInvalidModule) {
    // 4096 equal bytes are long enough for a header but carry no module signature, so the load
    // ends with code 15, at the same point as for a missing file and with the same three stages to
    // undo.
    EXPECT_EXIT(
        {
            testfiles::writeShowFiles(3);
            testfiles::writeBytes("vartelio.s3m", std::vector<std::uint8_t>(4096, 0x4D));
            startChild();
            sound::startMusic();
        },
        ::testing::ExitedWithCode(0),
        "\\[mode=3 audio=closed undone=456 console=<clear>MIDAS Error: Invalid module file\n\\]");
}

TEST_F(SoundExitTest, MissingConfigurationEndsBeforeAnythingOfTheKitStarts) {
    // The configuration is read before the first stage, so the list of undone stages is empty.
    EXPECT_EXIT(
        {
            testfiles::writeShowFiles(3);
            std::filesystem::remove("MIDAS.CFG");
            startChild();
            sound::startMusic();
        },
        ::testing::ExitedWithCode(0), "\\[mode=3 audio=closed undone= console=<clear>MIDAS Error: File does not exist\n\\]");
}

TEST_F(SoundExitTest, FailingCloseStepEndsOnTheUninitializationLineWithTheDeviceReleased) {
    // Stages 0 to 4 are undone, then stage 5, the device, reports the failure. A stage whose undo
    // fails is not logged and the walk stops there, so 5 and 6 are missing from the list, yet the
    // output is closed.
    EXPECT_EXIT(
        {
            testfiles::writeShowFiles(3);
            startChild();
            sound::startMusic();
            sound::failStageUndoOnce(sound::StageDeviceStarted, sound::ErrorHardwareFailure);
            sound::stopMusic();
        },
        ::testing::ExitedWithCode(0),
        "\\[mode=3 audio=closed undone=01234 console=<clear>FATAL MIDAS uninitialization failure: Sound Device "
        "hardware failure\n\\]");
}

TEST_F(SoundExitTest, CloseFailureInsideTheErrorExitShowsOnlyItsOwnLine) {
    // Two errors meet here. The missing file starts the error exit, whose close fails at stage 4,
    // the first one marked. Nothing has been undone by then, and the close failure's line replaces
    // the one about the file.
    EXPECT_EXIT(
        {
            testfiles::writeShowFiles(3);
            std::filesystem::remove("vartelio.s3m");
            startChild();
            sound::failStageUndoOnce(sound::StageTimerDrivesDevice, sound::ErrorInvalidFileHandle);
            sound::startMusic();
        },
        ::testing::ExitedWithCode(0),
        "\\[mode=3 audio=closed undone= console=<clear>FATAL MIDAS uninitialization failure: Invalid file handle\n\\]");
}

TEST_F(SoundExitTest, FailingStopModuleEndsThroughTheErrorExit) {
    // Unlike a failure in the close, a failure to stop the module goes to the ordinary error exit,
    // which closes the kit itself. The failure was armed for one undo only, so this second attempt
    // succeeds and all seven stages appear.
    EXPECT_EXIT(
        {
            testfiles::writeShowFiles(3);
            startChild();
            sound::startMusic();
            sound::failStageUndoOnce(sound::StageModulePlaying, sound::ErrorInvalidArguments);
            sound::stopMusic();
        },
        ::testing::ExitedWithCode(0),
        "\\[mode=3 audio=closed undone=0123456 console=<clear>MIDAS Error: Invalid function arguments\n\\]");
}

TEST(SoundErrorMessages, ThirtyEightMessagesTheLongestOf35) {
    EXPECT_EQ(sound::SoundErrorMessages.size(), 38u);
    std::size_t longest = 0;
    for (const auto message : sound::SoundErrorMessages) longest = std::max(longest, message.size());
    // The message at index 34 has this length: five words of 7, 7, 3, 7 and 7 letters and four
    // spaces make 35.
    EXPECT_EQ(longest, 35u);
    EXPECT_EQ(sound::SoundErrorMessages[0], "OK");
    EXPECT_EQ(sound::SoundErrorMessages[15], "Invalid module file");
    EXPECT_EQ(sound::SoundErrorMessages[23], "File does not exist");
    EXPECT_EQ(sound::SoundErrorMessages[34], "Invalid Virtual DMA Service version");
    EXPECT_EQ(sound::SoundErrorMessages[37], "Out of system resources");
}

TEST(SoundErrorExit, EveryCodeEndsOnItsMessage) {
    // Code 0 is OK and not an error, so the loop begins at 1 and ends with 37, the last message.
    for (std::uint16_t code = 1; code < 38; ++code) {
        const std::string line = "MIDAS Error: " + std::string(sound::SoundErrorMessages[code]);
        // The exit ends the process, so every code needs a child of its own. No report is
        // registered here, and the anchors require the child's stderr to hold this one line and
        // nothing else.
        EXPECT_EXIT(
            {
                platform::headless::reset();
                sound::soundErrorExit(code);
            },
            ::testing::ExitedWithCode(0), "^" + line + "\n$")
            << code;
    }
}

} // namespace
