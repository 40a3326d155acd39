// The kit's start, stage record and close, its timer and the clock of what the speaker plays.
// The "timer" here is the device's own demand for samples: each pull runs the registered tick
// routine as often as the pull needs sound, so ticks are paced by the samples they make.
#include "sound/kit.h"

#include "sound/config.h"
#include "sound/errors.h"
#include "sound/timer.h"

#include <array>

namespace sound {

KitSettings SoundKitSettings = KitDefaults;

namespace {

// Which stages are marked, one bit each.
std::uint16_t marks = 0;
// The player playModule made current; none before and after.
ModulePlayer* player = nullptr;
// Tests: who hears of stage changes; the undo step that fails once, and its code.
StageListener stageListener = nullptr;
int faultStage = -1;
std::uint16_t faultCode = 0;

// Ticks per 100 s, as the player's rate setter last gave it.
std::uint32_t tickRate = 0;

void mark(Stage stage) {
    marks = std::uint16_t(marks | 1u << stage);
    if (stageListener) stageListener(stage, true);
}

void unmark(Stage stage) {
    marks = std::uint16_t(marks & ~(1u << stage));
    if (stageListener) stageListener(stage, false);
}

void setTickRate(std::uint32_t ticksPer100s) { tickRate = ticksPer100s; }

// The undo steps, in close order.
std::uint16_t unregisterTick() {
    if (player) player->setRateSetter(nullptr);
    setTickRoutine(nullptr);
    return ErrorNone;
}

std::uint16_t stopPlaying() { return player ? player->stopModule() : ErrorNone; }

std::uint16_t stopPlayer() {
    const std::uint16_t code = player ? player->stop() : ErrorNone;
    player = nullptr;
    return code;
}

std::uint16_t closeChannels() {
    SoundKitSettings.presetChannels = 0;
    SoundDevice* device = currentSoundDevice();
    return device ? device->closeChannels() : ErrorNone;
}

std::uint16_t stopDriving() {
    SoundDevice* device = currentSoundDevice();
    return device ? device->stopOutput() : ErrorNone;
}

std::uint16_t closeDevice() {
    SoundDevice* device = currentSoundDevice();
    const std::uint16_t code = device ? device->close() : ErrorNone;
    setCurrentSoundDevice(-1);
    player = nullptr;
    return code;
}

std::uint16_t removeHandler() {
    removeTimerHandler();
    return ErrorNone;
}

struct UndoStep {
    Stage stage;
    std::uint16_t (*undo)();
};
constexpr std::array<UndoStep, StageCount> CloseOrder = {{
    {StageTickRegistered, unregisterTick},  // the player loses its rate setter, the tick routine goes
    {StageModulePlaying, stopPlaying},      // the module is stopped
    {StagePlayerStarted, stopPlayer},       // the player is stopped; no current player
    {StageChannelsOpen, closeChannels},     // the channels close; presetChannels 0
    {StageTimerDrivesDevice, stopDriving},  // the timer stops driving the device
    {StageDeviceStarted, closeDevice},      // the device closes; no current device or player
    {StageTimerInstalled, removeHandler},   // the handler is removed
}};

// Undoes the marked stages of CloseOrder from `first` to `last`; answers the first failing code.
std::uint16_t undoStages(Stage first, Stage last) {
    for (const UndoStep& step : CloseOrder) {
        if (step.stage < first || step.stage > last || !stageMarked(step.stage)) continue;
        if (faultStage == step.stage) {
            faultStage = -1;
            return faultCode;
        }
        if (const std::uint16_t code = step.undo()) return code;
        unmark(step.stage);
    }
    return ErrorNone;
}

// Chooses the device and applies SoundConfig to it, as the settings say.
std::uint16_t chooseDevice() {
    const std::int16_t number = SoundConfig.deviceNumber;
    if (number == -1) {
        if (const std::uint16_t code = detectSoundDevice()) return code;
    } else if (number < 0 || number >= SoundDeviceCount) {
        return ErrorInvalidArguments;
    } else {
        SoundDevice& device = SoundDeviceTable[number];
        if (SoundConfig.port == KeepDeviceValue && SoundConfig.irq == KeepDeviceValue &&
            SoundConfig.dma == KeepDeviceValue) {
            std::uint16_t found = 0;
            if (const std::uint16_t code = device.detect(found)) return code;
        }
        setCurrentSoundDevice(number);
    }
    SoundDevice& device = *currentSoundDevice();
    if (SoundConfig.port != KeepDeviceValue) device.port = SoundConfig.port;
    if (SoundConfig.irq != KeepDeviceValue) device.irq = std::uint8_t(SoundConfig.irq);
    if (SoundConfig.dma != KeepDeviceValue) device.dma = std::uint8_t(SoundConfig.dma);
    if (SoundConfig.cardType != -1) device.cardType = std::uint16_t(SoundConfig.cardType);
    // A device that takes the configured rate is never started at 0 Hz.
    if ((device.questionMask & AskMixingRate) && SoundConfig.mixingRate == 0) return ErrorInvalidArguments;
    return ErrorNone;
}

} // namespace

bool stageMarked(Stage stage) { return (marks >> stage) & 1u; }

std::uint16_t startSoundKit() {
    if (const std::uint16_t code = chooseDevice()) return code;
    SoundDevice& device = *currentSoundDevice();

    installTimerHandler();
    mark(StageTimerInstalled);

    if (const std::uint16_t code = device.init(SoundConfig.mixingRate, SoundConfig.outputMode)) return code;
    mark(StageDeviceStarted);

    if (const std::uint16_t code = device.startOutput()) return code;
    mark(StageTimerDrivesDevice);
    return ErrorNone;
}

std::uint16_t loadModule(const char* name, ModulePlayer* with, InstrumentCallback callback, Module*& module) {
    return with->loadModule(name, currentSoundDevice(), callback, module);
}

std::uint16_t playModule(Module* module, std::uint16_t freeChannels) {
    SoundDevice* device = currentSoundDevice();
    if (!device || !module) return ErrorInvalidArguments;
    ModulePlayer* with = module->player;

    if (const std::uint16_t code = with->start(device)) return code;
    player = with;
    mark(StagePlayerStarted);

    std::uint16_t channels = 0;
    with->moduleChannels(module, channels);
    std::uint16_t open = std::uint16_t(channels + freeChannels);
    if (SoundKitSettings.presetChannels != 0) {
        if (SoundKitSettings.presetChannels < open) return ErrorChannelsNotOpen;
        open = SoundKitSettings.presetChannels;
    }
    if (const std::uint16_t code = device->openChannels(open)) return code;
    mark(StageChannelsOpen);

    if (const std::uint16_t code = with->playModule(module, 0, 0x7FFF)) return code;
    mark(StageModulePlaying);

    with->setRateSetter(setTickRate);
    setTickRoutine(with->tick);
    mark(StageTickRegistered);
    return ErrorNone;
}

std::uint16_t getPlayerInfo(ModulePlayer* with, PlayerInfo*& info) {
    if (!with) return ErrorNone;
    return with->getInformation(info);
}

std::uint16_t stopModule(Module*) { return undoStages(StageTickRegistered, StageChannelsOpen); }

std::uint16_t freeModule(Module* module) {
    if (!module) return ErrorInvalidArguments;
    return module->player->freeModule(module);
}

void closeSoundKit() {
    if (const std::uint16_t code = undoStages(StageTickRegistered, StageTimerInstalled)) soundCloseFailureExit(code);
}

void releaseSoundKit() {
    setTickRoutine(nullptr);
    platform::closeAudio();
    removeTimerHandler();
    marks = 0;
}

ModulePlayer* currentPlayer() { return player; }

void resetKitSettings() {
    SoundKitSettings = KitDefaults;
    marks = 0;
    player = nullptr;
    setCurrentSoundDevice(-1);
}

void setStageListener(StageListener listener) { stageListener = listener; }

void failStageUndoOnce(Stage stage, std::uint16_t code) {
    faultStage = stage;
    faultCode = code;
}

} // namespace sound
