// The sound setup dialog's questions, walked in the order of the device's questionMask bits, and
// the start-up check around it. Every answer goes straight into the settings the dialog was
// handed; the save writes them as they came out.
#include "setup/setup.h"

#include "setup/dialog_heap.h"

#include "platform/console.h"
#include "platform/textscreen.h"
#include "sound/config.h"
#include "setup/dialog.h"
#include "sound/devices.h"
#include "sound/errors.h"
#include "sound/files.h"
#include "sound/kit.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace setup {

using sound::AskDma;
using sound::AskIrq;
using sound::AskMixingRate;
using sound::AskOutputMode;
using sound::AskPort;
using sound::ModeMono;
using sound::SoundDevice;
using sound::SoundDeviceCount;
using sound::SoundDeviceTable;
using sound::SoundSettings;
using sound::soundErrorExit;

namespace {

// A list entry shown by its text and stored by its value.
struct Choice {
    const char* text;
    std::uint16_t value;
};

constexpr Choice IrqChoices[] = {{"2", 2}, {"3", 3}, {"4", 4},   {"5", 5},   {"7", 7},
                                 {"9", 9}, {"10", 10}, {"11", 11}, {"12", 12}, {"15", 15}};
constexpr Choice DmaChoices[] = {{"0", 0}, {"1", 1}, {"3", 3}, {"5", 5}, {"6", 6}, {"7", 7}};
// The last entry, "Other", is typed.
constexpr Choice RateChoices[] = {{"8000Hz", 8000},   {"11025Hz", 11025}, {"16000Hz", 16000},
                                  {"22050Hz", 22050}, {"32000Hz", 32000}, {"38000Hz", 38000},
                                  {"44100Hz", 44100}, {"Other", 0}};
constexpr int RateInitial = 6; // "44100Hz", whatever the setting is
constexpr Choice ModeChoices[] = {{"8-bit mono", 5}, {"8-bit stereo", 6}, {"16-bit mono", 9}, {"16-bit stereo", 10}};

constexpr const char* OtherText = "Other";
constexpr const char* PortPrompt = "Enter Sound Card I/O Port Address (in HEXADECIMAL)";
constexpr int PortDigits = 3;
constexpr const char* RatePrompt = "Enter Mixing Rate (in DECIMAL)";
constexpr int RateDigits = 5;
constexpr std::int32_t HighestTypedRate = 65535;

// One entry of the card list: a card type of a device.
struct CardEntry {
    const char* name;
    std::int16_t deviceNumber;
    std::int16_t cardType;
};

// One run of the dialog: the settings it fills, and the device detection found when the card
// list opened.
struct Dialog {
    SoundSettings& settings;
    std::int16_t detectedDevice = -1;
};

void* allocateOrExit(std::size_t bytes) {
    void* memory = dialogHeap.allocate(bytes);
    if (!memory) soundErrorExit(sound::ErrorOutOfMemory);
    return memory;
}

SoundDevice& chosenDevice(const Dialog& dialog) { return SoundDeviceTable[dialog.settings.deviceNumber]; }

// A list of fixed choices: highlight on the last entry whose value is `current`, else the first.
constexpr int MostChoices = 10;
static_assert(std::size(IrqChoices) <= MostChoices && std::size(DmaChoices) <= MostChoices);

int askChoice(const char* title, const Choice* choices, int count, std::uint16_t current, std::uint16_t& setting) {
    const char* texts[MostChoices];
    int initial = 0;
    for (int i = 0; i < count; ++i) {
        texts[i] = choices[i].text;
        if (choices[i].value == current) initial = i;
    }
    const int sel = listMenu(title, texts, count, initial);
    if (sel < 0) return 0;
    setting = choices[sel].value;
    return 1;
}

// The typed entry of a value. An empty entry, a text that does not parse and a value outside
// 1..highest (for the rate) open the box again, empty; Esc in the box cancels like Esc in a list.
int askTyped(const char* prompt, int digits, std::int32_t (*parse)(const char*), std::int32_t lowest,
             std::int32_t highest, std::uint16_t& setting) {
    char text[RateDigits + 1];
    for (;;) {
        if (!inputBox(prompt, digits, text)) return 0;
        const std::int32_t value = text[0] == '\0' ? -1 : parse(text);
        if (value >= lowest && value <= highest) {
            setting = std::uint16_t(value);
            return 1;
        }
    }
}

int askSoundCard(Dialog& dialog) {
    int count = 0;
    for (const SoundDevice& device : SoundDeviceTable) count += device.cardTypeCount;
    auto* entries = static_cast<CardEntry*>(allocateOrExit(sizeof(CardEntry) * std::size_t(count)));
    auto* names = static_cast<const char**>(allocateOrExit(sizeof(const char*) * std::size_t(count)));
    int n = 0;
    for (int d = 0; d < SoundDeviceCount; ++d) {
        for (int t = 0; t < SoundDeviceTable[d].cardTypeCount; ++t, ++n) {
            entries[n] = {SoundDeviceTable[d].cardTypeNames[t], std::int16_t(d), std::int16_t(t + 1)};
            names[n] = entries[n].name;
        }
    }

    if (const std::uint16_t code = sound::detectSoundDevice(dialog.detectedDevice)) soundErrorExit(code);
    dialog.settings.deviceNumber = dialog.detectedDevice;
    const std::int16_t detectedDevice = dialog.detectedDevice;
    int initial = 0;
    for (int i = 0; i < count; ++i) {
        if (entries[i].deviceNumber == detectedDevice &&
            entries[i].cardType == SoundDeviceTable[detectedDevice].cardType) {
            initial = i;
        }
    }

    const int sel = listMenu("Select Sound Card", names, count, initial);
    const CardEntry chosen = sel >= 0 ? entries[sel] : CardEntry{};
    std::free(names);
    std::free(entries);
    if (sel < 0) return 0;
    dialog.settings.deviceNumber = chosen.deviceNumber;
    dialog.settings.cardType = chosen.cardType;
    return 1;
}

int askPort(Dialog& dialog) {
    SoundDevice& device = chosenDevice(dialog);
    if (dialog.settings.deviceNumber != dialog.detectedDevice) {
        std::uint16_t found = 0;
        if (const std::uint16_t code = device.detect(found)) soundErrorExit(code);
    }
    const int count = device.portCount + 1;
    constexpr std::size_t NameBytes = 8; // "FFFFh" and its end, with room to spare
    auto* names = static_cast<const char**>(allocateOrExit(sizeof(const char*) * std::size_t(count)));
    auto* storage = static_cast<char*>(allocateOrExit(NameBytes * std::size_t(device.portCount) + 1));
    int initial = 0;
    for (int i = 0; i < device.portCount; ++i) {
        char* name = storage + NameBytes * std::size_t(i);
        std::snprintf(name, NameBytes, "%03Xh", unsigned(device.ports[i]));
        names[i] = name;
        if (device.ports[i] == device.port) initial = i;
    }
    names[count - 1] = OtherText;
    const int sel = listMenu("Select Sound Card I/O Port Address", names, count, initial);
    std::free(storage);
    std::free(names);
    if (sel < 0) return 0;
    if (sel < device.portCount) {
        dialog.settings.port = device.ports[sel];
        return 1;
    }
    return askTyped(PortPrompt, PortDigits, parseHex, 0, 0xFFF, dialog.settings.port);
}

int askIrq(Dialog& dialog) {
    return askChoice("Select Sound Card IRQ Number", IrqChoices, int(std::size(IrqChoices)), chosenDevice(dialog).irq,
                     dialog.settings.irq);
}

int askDma(Dialog& dialog) {
    return askChoice("Select Sound Card DMA Channel Number", DmaChoices, int(std::size(DmaChoices)),
                     chosenDevice(dialog).dma, dialog.settings.dma);
}

int askMixingRate(Dialog& dialog) {
    const char* texts[std::size(RateChoices)];
    for (std::size_t i = 0; i < std::size(RateChoices); ++i) texts[i] = RateChoices[i].text;
    const int other = int(std::size(RateChoices)) - 1;
    const int sel = listMenu("Select mixing rate", texts, other + 1, RateInitial);
    if (sel < 0) return 0;
    if (sel < other) {
        dialog.settings.mixingRate = RateChoices[sel].value;
        return 1;
    }
    return askTyped(RatePrompt, RateDigits, parseDecimal, 1, HighestTypedRate, dialog.settings.mixingRate);
}

int askOutputMode(Dialog& dialog) {
    const std::uint16_t modeMask = chosenDevice(dialog).modeMask;
    const char* texts[std::size(ModeChoices)];
    std::uint16_t values[std::size(ModeChoices)];
    int count = 0;
    int initial = 0;
    for (const Choice& mode : ModeChoices) {
        if ((modeMask & mode.value) != mode.value) continue;
        if (mode.value & ModeMono) initial = count;
        texts[count] = mode.text;
        values[count] = mode.value;
        ++count;
    }
    if (count == 0) return 1; // nothing to choose from: the device picks its own mode
    const int sel = listMenu("Select output mode", texts, count, initial);
    if (sel < 0) return 0;
    dialog.settings.outputMode = values[sel];
    return 1;
}

// The questions after the card, in the order they are asked, with their questionMask bits.
struct Question {
    std::uint16_t bit;
    int (*ask)(Dialog& dialog);
};
constexpr Question Questions[] = {
    {AskPort, askPort}, {AskIrq, askIrq}, {AskDma, askDma}, {AskMixingRate, askMixingRate}, {AskOutputMode, askOutputMode},
};

} // namespace

int soundSetupDialog(SoundSettings& settings) {
    Dialog dialog{settings};
    drawSetupScreen();
    int ok = askSoundCard(dialog);
    for (const Question& question : Questions) {
        if (ok != 1) break;
        if (chosenDevice(dialog).questionMask & question.bit) ok = question.ask(dialog);
    }
    return ok;
}

void runSoundSetup() {
    // A first run's settings start from zero: a setting the dialog does not ask for the chosen
    // device is saved as 0.
    SoundSettings answers{};
    const int ok = soundSetupDialog(answers);
    // The line goes to the terminal's own screen, where it stays after the program has ended.
    platform::closeTextScreen();
    if (ok == 1) {
        sound::saveSoundConfig(sound::ConfigFileName, answers);
        platform::writeConsoleLine("Configuration written to MIDAS.CFG");
    } else {
        platform::writeConsoleLine("Configuration NOT saved");
    }
}

void ensureSoundConfig() {
    std::uint16_t exists = 0;
    if (const std::uint16_t code = sound::fileExists(sound::ConfigFileName, exists)) soundErrorExit(code);
    if (exists == 1) return;
    // What no save could replace (a folder, a FIFO or a device in the file's place, a file that
    // may not be written, the current folder removed) is said now, before the user answers every
    // question for nothing.
    if (const std::uint16_t code = sound::checkPlaceForWriting(sound::ConfigFileName)) soundErrorExit(code);
    runSoundSetup();
}

} // namespace setup
