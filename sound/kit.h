// The sound kit: the start in marked stages and the close that undoes exactly the marked ones, the
// operations the music road takes, and the exits that end the program on a sound error. The kit's
// state is one object (kit_state.h) that startSoundKit makes and closeSoundKit ends. Operations
// answer an error code and give results through out-parameters.
#pragma once

#include "sound/config.h"
#include "sound/devices.h"
#include "sound/player.h"

#include <cstdint>

namespace sound {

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

// Makes the kit and starts it on the device the settings choose, applying them to it.
std::uint16_t startSoundKit(const SoundSettings& settings);
std::uint16_t loadModule(const char* name, const ModulePlayer* player, InstrumentCallback callback, Module*& module);
std::uint16_t playModule(Module* module, std::uint16_t freeChannels);
std::uint16_t getPlayerInfo(const ModulePlayer* player, PlayerInfo*& info);
// Stops the module playing: the stages playModule marked are undone.
std::uint16_t stopModule();
std::uint16_t freeModule(Module* module);
// Undoes the marked stages and ends the kit; a failing step ends the program through
// soundCloseFailureExit.
void closeSoundKit();
// After a failed close step: stops and releases the audio device and its thread at once, and
// ends the kit.
void releaseSoundKit();

// None before playModule and after stopModule.
const ModulePlayer* currentPlayer();
// The device startSoundKit chose, as an index into SoundDeviceTable; -1 (nullptr) for none.
int currentSoundDeviceIndex();
SoundDevice* currentSoundDevice();

// SoundConfig to its defaults.
void setSoundDefaults();
// The file into SoundConfig, or `settings` into the file; every failure ends the program through
// soundErrorExit.
void loadSoundConfig(const char* name);
void saveSoundConfig(const char* name, const SoundSettings& settings);

// Told of every row start as it is noted, in the device's pull, from now on and by every kit
// started later (nullptr: no longer): the capture and the page's song clock window use it.
void setRowStartObserver(RowStartObserver observer, void* user = nullptr);

// Closes the kit's started stages, then ends on "MIDAS Error: " and the code's message.
[[noreturn]] void soundErrorExit(std::uint16_t code);
// The same for a failing start of the show, with notes under the line for its reader: the file
// the failure was of (`file`, MIDAS.CFG or the module, or null for none) and the folder it was
// looked for in, and how to run the setup again.
[[noreturn]] void soundErrorExitAtStart(std::uint16_t code, const char* file);

// For a failing step of the kit's close: releases what the close left behind (the audio device
// and its thread) without starting the close again, then ends on
// "FATAL MIDAS uninitialization failure: " and the message.
[[noreturn]] void soundCloseFailureExit(std::uint16_t code);

} // namespace sound
