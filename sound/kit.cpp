// The kit's start, stage record and close over its one state object, the configuration file's
// load and save with their exits, and the fatal sound exits, which close what the kit started.
#include "sound/kit.h"

#include "sound/errors.h"
#include "sound/hooks.h"
#include "sound/kit_state.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include <new>

namespace sound {
namespace {

// The kit startSoundKit made, until closeSoundKit ends it.
Kit* kit = nullptr;

void mark(Kit& k, Stage stage) {
    k.marks = std::uint16_t(k.marks | 1u << stage);
    if (hooks.stageListener) hooks.stageListener(stage, true);
}

void unmark(Kit& k, Stage stage) {
    k.marks = std::uint16_t(k.marks & ~(1u << stage));
    if (hooks.stageListener) hooks.stageListener(stage, false);
}

SoundDevice* deviceOf(Kit& k) { return k.device >= 0 ? &SoundDeviceTable[k.device] : nullptr; }

// The undo steps, in close order.
std::uint16_t unregisterTick(Kit& k) {
    setTickRoutine(k.timer, nullptr, nullptr);
    return ErrorNone;
}

std::uint16_t stopPlaying(Kit& k) { return k.player ? k.player->stopModule(k.playerState) : ErrorNone; }

std::uint16_t stopPlayer(Kit& k) {
    const std::uint16_t code = k.player ? k.player->stop(k.playerState) : ErrorNone;
    k.player = nullptr;
    return code;
}

std::uint16_t closeChannels(Kit& k) {
    SoundDevice* device = deviceOf(k);
    return device ? device->closeChannels() : ErrorNone;
}

std::uint16_t stopDriving(Kit& k) {
    SoundDevice* device = deviceOf(k);
    return device ? device->stopOutput() : ErrorNone;
}

std::uint16_t closeDevice(Kit& k) {
    SoundDevice* device = deviceOf(k);
    const std::uint16_t code = device ? device->close() : ErrorNone;
    k.device = -1;
    k.player = nullptr;
    return code;
}

std::uint16_t removeHandler(Kit& k) {
    removeTimerHandler(k.timer);
    return ErrorNone;
}

struct UndoStep {
    Stage stage;
    std::uint16_t (*undo)(Kit& k);
};
constexpr std::array<UndoStep, StageCount> CloseOrder = {{
    {StageTickRegistered, unregisterTick},  // the tick routine goes
    {StageModulePlaying, stopPlaying},      // the module is stopped
    {StagePlayerStarted, stopPlayer},       // the player is stopped; no current player
    {StageChannelsOpen, closeChannels},     // the channels close
    {StageTimerDrivesDevice, stopDriving},  // the timer stops driving the device
    {StageDeviceStarted, closeDevice},      // the device closes; no current device or player
    {StageTimerInstalled, removeHandler},   // the handler is removed
}};

bool marked(const Kit& k, Stage stage) { return (k.marks >> stage) & 1u; }

// Undoes the marked stages of CloseOrder from `first` to `last`; answers the first failing code.
std::uint16_t undoStages(Kit& k, Stage first, Stage last) {
    for (const UndoStep& step : CloseOrder) {
        if (step.stage < first || step.stage > last || !marked(k, step.stage)) continue;
        if (hooks.faultStage == step.stage) {
            hooks.faultStage = -1;
            return hooks.faultCode;
        }
        if (const std::uint16_t code = step.undo(k)) return code;
        unmark(k, step.stage);
    }
    return ErrorNone;
}

// Chooses the device and applies the settings to it. Detection answers the device found; the
// settings stay as they were given.
std::uint16_t chooseDevice(Kit& k, const SoundSettings& settings) {
    std::int16_t number = settings.deviceNumber;
    if (number == -1) {
        if (const std::uint16_t code = detectSoundDevice(number)) return code;
    } else if (number < 0 || number >= SoundDeviceCount) {
        return ErrorInvalidArguments;
    } else if (settings.port == KeepDeviceValue && settings.irq == KeepDeviceValue && settings.dma == KeepDeviceValue) {
        std::uint16_t found = 0;
        if (const std::uint16_t code = SoundDeviceTable[number].detect(found)) return code;
    }
    k.device = number;
    SoundDevice& device = SoundDeviceTable[number];
    if (settings.port != KeepDeviceValue) device.port = settings.port;
    if (settings.irq != KeepDeviceValue) device.irq = std::uint8_t(settings.irq);
    if (settings.dma != KeepDeviceValue) device.dma = std::uint8_t(settings.dma);
    if (settings.cardType != -1) device.cardType = std::uint16_t(settings.cardType);
    // A device that takes the configured rate is never started at 0 Hz.
    if ((device.questionMask & AskMixingRate) && settings.mixingRate == 0) return ErrorInvalidArguments;
    return ErrorNone;
}

constexpr std::string_view CloseFailurePrefix = "FATAL MIDAS uninitialization failure: ";

// The line is built in a fixed buffer: the longest prefix and message make 73 characters.
[[noreturn]] void exitWithLine(std::string_view prefix, std::uint16_t code, const std::vector<std::string>& notes = {}) {
    const std::string_view message = SoundErrorMessages[code < SoundErrorMessages.size() ? code : 1];
    char line[96] = {};
    std::memcpy(line, prefix.data(), prefix.size());
    std::memcpy(line + prefix.size(), message.data(), message.size());
    textModeExit(line, notes);
}

void check(std::uint16_t code) {
    if (code) soundErrorExit(code);
}

// The kit ends: what its player and the music road still hold goes with it (after an error exit's
// close, or a release, the module was never stopped and freed), once no pull can reach them.
void endKit() {
    Kit& k = *kit;
    if (k.player) {
        k.player->stopModule(k.playerState);
        k.player->stop(k.playerState);
    }
    if (k.road.module) freeModule(k.road.module);
    delete kit;
    kit = nullptr;
}

} // namespace

Kit* runningKit() { return kit; }

bool stageMarked(Stage stage) { return kit && marked(*kit, stage); }

std::uint16_t startSoundKit(const SoundSettings& settings) {
    if (!kit) {
        kit = new (std::nothrow) Kit;
        if (!kit) return ErrorOutOfMemory;
    }
    Kit& k = *kit;
    if (const std::uint16_t code = chooseDevice(k, settings)) return code;
    SoundDevice& device = SoundDeviceTable[k.device];

    installTimerHandler(k.timer, k.clock);
    mark(k, StageTimerInstalled);

    if (const std::uint16_t code = device.init(k.timer, settings.mixingRate, settings.outputMode)) return code;
    mark(k, StageDeviceStarted);

    if (const std::uint16_t code = device.startOutput()) return code;
    mark(k, StageTimerDrivesDevice);
    return ErrorNone;
}

std::uint16_t loadModule(const char* name, const ModulePlayer* with, InstrumentCallback callback, Module*& module) {
    return with->loadModule(name, currentSoundDevice(), callback, module);
}

std::uint16_t playModule(Module* module, std::uint16_t freeChannels) {
    SoundDevice* device = currentSoundDevice();
    if (!device || !module) return ErrorInvalidArguments;
    Kit& k = *kit;
    const ModulePlayer* with = module->player;

    k.playerState.observer = hooks.rowStartObserver;
    k.playerState.observerUser = hooks.rowStartUser;
    if (const std::uint16_t code = with->start(k.playerState, device, k.clock)) return code;
    k.player = with;
    mark(k, StagePlayerStarted);

    std::uint16_t channels = 0;
    with->moduleChannels(module, channels);
    if (const std::uint16_t code = device->openChannels(std::uint16_t(channels + freeChannels))) return code;
    mark(k, StageChannelsOpen);

    if (const std::uint16_t code = with->playModule(k.playerState, module)) return code;
    mark(k, StageModulePlaying);

    setTickRoutine(k.timer, with->tick, &k.playerState);
    mark(k, StageTickRegistered);
    return ErrorNone;
}

std::uint16_t getPlayerInfo(const ModulePlayer* with, PlayerInfo*& info) {
    if (!with || !kit) return ErrorNone;
    return with->getInformation(kit->playerState, info);
}

std::uint16_t stopModule() { return kit ? undoStages(*kit, StageTickRegistered, StageChannelsOpen) : ErrorNone; }

std::uint16_t freeModule(Module* module) {
    if (!module) return ErrorInvalidArguments;
    return module->player->freeModule(module);
}

void closeSoundKit() {
    if (!kit) return;
    if (const std::uint16_t code = undoStages(*kit, StageTickRegistered, StageTimerInstalled)) soundCloseFailureExit(code);
    endKit();
}

void releaseSoundKit() {
    if (!kit) return;
    setTickRoutine(kit->timer, nullptr, nullptr);
    platform::closeAudio();
    removeTimerHandler(kit->timer);
    endKit();
}

const ModulePlayer* currentPlayer() { return kit ? kit->player : nullptr; }

int currentSoundDeviceIndex() { return kit ? kit->device : -1; }

SoundDevice* currentSoundDevice() { return kit ? deviceOf(*kit) : nullptr; }

void setSoundDefaults() { SoundConfig = SoundDefaults; }

void loadSoundConfig(const char* name) { check(readSoundSettings(name, SoundConfig)); }

void saveSoundConfig(const char* name, const SoundSettings& settings) { check(writeSoundSettings(name, settings)); }

void soundErrorExit(std::uint16_t code) {
    closeSoundKit();
    exitWithLine(SoundErrorPrefix, code);
}

void soundErrorExitAtStart(std::uint16_t code, const char* file) {
    std::vector<std::string> notes;
    if (file) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path path(file);
        fs::path folder = path.is_absolute() ? path.parent_path() : fs::current_path(error);
        if (!path.is_absolute() && path.has_parent_path()) folder /= path.parent_path();
        notes.push_back("The file: " + path.filename().string() + ", looked for in " + folder.lexically_normal().string());
    }
    notes.push_back("To run the sound setup again: vartelio --setup");
    closeSoundKit();
    exitWithLine(SoundErrorPrefix, code, notes);
}

void soundCloseFailureExit(std::uint16_t code) {
    releaseSoundKit();
    exitWithLine(CloseFailurePrefix, code);
}

void setRowStartObserver(RowStartObserver observer, void* user) {
    hooks.rowStartObserver = observer;
    hooks.rowStartUser = user;
    if (kit) {
        platform::lockAudio();
        kit->playerState.observer = observer;
        kit->playerState.observerUser = user;
        platform::unlockAudio();
    }
}

} // namespace sound
