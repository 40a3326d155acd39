// The sound kit: its settings, the start in marked stages and the close that undoes exactly the
// marked ones, the module player record and the operations the music road takes. Operations
// answer an error code and give results through out-parameters.
#pragma once

#include "platform/audio.h"
#include "sound/devices.h"
#include "sound/song_clock.h"
#include "sound/timer.h"

#include <cstdint>

namespace sound {

// The kit's own switches, reset by setSoundDefaults. Expanded memory and virtual DMA have no
// counterpart here; the switches are kept because the show sets them.
struct KitSettings {
    bool avoidEms;
    bool useVirtualDma;
    std::uint16_t presetChannels; // 0: as many channels as the module uses
    std::int16_t amplification;   // -1: the device keeps its own
};
extern KitSettings SoundKitSettings;
inline constexpr KitSettings KitDefaults = {false, true, 0, -1};

// Start stages, in the order the close undoes them.
enum Stage : std::uint8_t {
    StageTickRegistered,   // playModule: the player's tick routine is registered with the timer
    StageModulePlaying,    // playModule
    StagePlayerStarted,    // playModule: the player is started on the device
    StageChannelsOpen,     // playModule
    StageTimerDrivesDevice,// startSoundKit
    StageDeviceStarted,    // startSoundKit
    StageTimerInstalled,   // startSoundKit: the timer handler takes the device's pulls
    StageCount,
};

bool stageMarked(Stage stage);

// The player's state as of the last row start that has reached the speaker. Written only by
// getPlayerInfo.
struct PlayerInfo {
    std::uint16_t channels;
    std::uint16_t newRow; // 1 when a row has started since the previous query
    std::uint16_t speed;  // ticks per row
    std::uint16_t tempo;  // beats per minute
    std::uint16_t position;
    std::uint16_t pattern;
    std::uint16_t row;
    std::uint16_t loopCount; // going back to an earlier position, modulo 256
    ChannelState* channelStates;
};

struct ModulePlayer;
struct ModuleData; // the player's own form of the module

// A loaded module; it remembers the player that loaded it.
struct Module {
    ModulePlayer* player;
    ModuleData* data;
};

// The timer's rate setter: ticks per second times 100.
using RateSetter = void (*)(std::uint32_t ticksPer100s);
// Called for each sampled instrument as the loader reads it.
using InstrumentCallback = void (*)(std::uint16_t instrument, const std::uint8_t* sample, std::uint32_t length);

// A module player: data and operations.
struct ModulePlayer {
    std::uint16_t (*loadModule)(const char* name, SoundDevice* device, InstrumentCallback callback, Module*& module);
    std::uint16_t (*freeModule)(Module* module);
    // The player on the device: creates PlayerInfo; stopping releases it.
    std::uint16_t (*start)(SoundDevice* device);
    std::uint16_t (*stop)();
    std::uint16_t (*playModule)(Module* module, std::uint16_t loopStart, std::uint16_t loopEnd);
    std::uint16_t (*stopModule)();
    // The tick routine the kit's timer runs.
    TickRoutine tick;
    std::uint16_t (*setRateSetter)(RateSetter setter);
    std::uint16_t (*getInformation)(PlayerInfo*& info);
    std::uint16_t (*moduleChannels)(Module* module, std::uint16_t& channels);
};

// The kit's S3M player, over libxmp.
extern ModulePlayer S3mPlayer;

// A row start as the S3M player notes it, in the timer's context.
struct RowStartNote {
    std::uint64_t firstFrame; // index of the row's first frame in everything handed to the device
    std::uint16_t position, row, loopCount;
};
// Tests and tools: told of every row start as it is noted.
using RowStartObserver = void (*)(const RowStartNote& note);
void setRowStartObserver(RowStartObserver observer);

std::uint16_t startSoundKit();
std::uint16_t loadModule(const char* name, ModulePlayer* player, InstrumentCallback callback, Module*& module);
std::uint16_t playModule(Module* module, std::uint16_t freeChannels);
std::uint16_t getPlayerInfo(ModulePlayer* player, PlayerInfo*& info);
std::uint16_t stopModule(Module* module);
std::uint16_t freeModule(Module* module);
// Undoes the marked stages; a failing step ends the program through soundCloseFailureExit.
void closeSoundKit();
// After a failed close step: stops and releases the audio device and its thread at once.
void releaseSoundKit();

ModulePlayer* currentPlayer();

// The settings and stage record to their defaults (part of setSoundDefaults).
void resetKitSettings();

// Tests: every stage marked or undone is reported; the undo step of `stage` answers `code` once.
using StageListener = void (*)(Stage stage, bool marked);
void setStageListener(StageListener listener);
void failStageUndoOnce(Stage stage, std::uint16_t code);

} // namespace sound
