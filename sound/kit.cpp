// The kit's start, stage record and close, its timer and the clock of what the speaker plays.
// The "timer" here is the device's own demand for samples: each pull runs the registered tick
// routine as often as the pull needs sound, so ticks are paced by the samples they make.
#include "sound/kit.h"

#include "platform/clock.h"
#include "sound/config.h"
#include "sound/errors.h"

#include <array>
#include <cstring>
#include <mutex>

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

// Timer side, guarded by the platform's audio lock: the handler takes pulls, the tick routine
// registered, the rest of the last tick's samples, and the frames handed to the device so far.
bool handlerInstalled = false;
decltype(ModulePlayer::tick) tickRoutine = nullptr;
const std::uint8_t* pending = nullptr;
std::uint32_t pendingBytes = 0;
std::uint64_t produced = 0;
// Ticks per 100 s, as the player's rate setter last gave it.
std::uint32_t tickRate = 0;

// The speaker clock, shared by the timer and the main loop: frames handed after the last pull,
// its time, and the device's format and latency.
std::mutex clockLock;
std::uint64_t handed = 0;
std::uint64_t lastPullNs = 0;
bool pulledOnce = false;
std::uint64_t pullCount = 0; // pulls since the output was opened
platform::AudioFormat output{};

// The watch over the output, main loop only: the frames handed as last seen, since when that
// count has not moved, and when the watch last looked.
bool watching = false;
std::uint64_t watchedHanded = 0;
std::uint64_t unchangedSinceNs = 0;
std::uint64_t lastLookNs = 0;
// An output that has been playing and then asks for nothing this long has stopped. Outputs wait
// a while before they first play steadily (a sound server resuming a sink took 1.2 s between the
// first and second pull), so the watch starts only after a few pulls; looks further apart than
// the gap say the main loop itself was held up, and start the watch again.
constexpr std::uint64_t OutputStallNs = 2'000'000'000;
constexpr std::uint64_t LookGapNs = 100'000'000;
constexpr std::uint64_t SteadyPulls = 8;

void mark(Stage stage) {
    marks = std::uint16_t(marks | 1u << stage);
    if (stageListener) stageListener(stage, true);
}

void unmark(Stage stage) {
    marks = std::uint16_t(marks & ~(1u << stage));
    if (stageListener) stageListener(stage, false);
}

void setTickRate(std::uint32_t ticksPer100s) { tickRate = ticksPer100s; }

void setTickRoutine(decltype(ModulePlayer::tick) routine) {
    platform::lockAudio();
    tickRoutine = routine;
    pending = nullptr;
    pendingBytes = 0;
    platform::unlockAudio();
}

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
    platform::lockAudio();
    handlerInstalled = false;
    platform::unlockAudio();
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

void watchOutput() {
    if (!stageMarked(StageTimerDrivesDevice)) {
        watching = false;
        return;
    }
    const std::uint64_t now = platform::monotonicNs();
    std::uint64_t handedNow = 0, pulls = 0;
    platform::AudioFormat format{};
    {
        std::lock_guard<std::mutex> hold(clockLock);
        handedNow = handed;
        pulls = pullCount;
        format = output;
    }
    const bool heldUp = now - lastLookNs > LookGapNs;
    lastLookNs = now;
    if (!watching || heldUp || pulls < SteadyPulls || handedNow != watchedHanded) {
        watching = true;
        watchedHanded = handedNow;
        unchangedSinceNs = now;
        return;
    }
    if (now - unchangedSinceNs < OutputStallNs) return;

    // The output went away (or hangs): from here on a silent sink asks for the song at the same
    // pace on the platform clock, so the player and the clock go on and the show reaches its end.
    watching = false;
    platform::closeAudio();
    platform::AudioFormat obtained{};
    if (!platform::openAudio(platform::AudioSink::Silent, format, serviceDevice, nullptr, obtained)) return;
    {
        std::lock_guard<std::mutex> hold(clockLock);
        output.bufferFrames = obtained.bufferFrames;
        output.latencyFrames = obtained.latencyFrames;
        pullCount = SteadyPulls; // the silent output is watched from its first pull
    }
    platform::startAudio();
}

void serviceDevice(void*, std::uint8_t* out, std::uint32_t frames, std::uint64_t nowNs) {
    const std::uint32_t frameBytes = std::uint32_t(output.channels) * (output.bits / 8u);
    const std::uint8_t silence = output.bits == 8 ? 0x80 : 0x00;
    const std::size_t wanted = std::size_t(frames) * frameBytes;
    std::size_t done = 0;
    while (done < wanted) {
        if (pendingBytes == 0) {
            if (!handlerInstalled || !tickRoutine || tickRoutine(produced, pending, pendingBytes) != 0 ||
                pendingBytes == 0) {
                std::memset(out + done, silence, wanted - done);
                produced += (wanted - done) / frameBytes;
                pendingBytes = 0;
                break;
            }
        }
        const std::size_t n = std::min<std::size_t>(pendingBytes, wanted - done);
        std::memcpy(out + done, pending, n);
        pending += n;
        pendingBytes -= std::uint32_t(n);
        done += n;
        produced += n / frameBytes;
    }
    std::lock_guard<std::mutex> hold(clockLock);
    handed = produced;
    lastPullNs = nowNs;
    pulledOnce = true;
    ++pullCount;
}

void setDeviceOutput(const platform::AudioFormat& format) {
    std::lock_guard<std::mutex> hold(clockLock);
    output = format;
    handed = 0;
    produced = 0;
    pulledOnce = false;
    pullCount = 0;
}

std::int64_t speakerFrame() {
    const std::uint64_t now = platform::monotonicNs();
    std::lock_guard<std::mutex> hold(clockLock);
    if (!pulledOnce) return -1;
    const std::uint64_t since = now > lastPullNs ? now - lastPullNs : 0;
    std::int64_t played = std::int64_t(handed) - std::int64_t(output.latencyFrames) +
                          std::int64_t(since * output.rate / 1'000'000'000ull);
    if (played > std::int64_t(handed)) played = std::int64_t(handed);
    return played;
}

std::uint16_t startSoundKit() {
    if (const std::uint16_t code = chooseDevice()) return code;
    SoundDevice& device = *currentSoundDevice();

    platform::lockAudio();
    handlerInstalled = true;
    tickRoutine = nullptr;
    platform::unlockAudio();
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
    handlerInstalled = false;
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
