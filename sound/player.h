// The module player record the kit plays through, its PlayerInfo, and the kit's S3M player over
// libxmp. The player's state is one PlayerState per kit: its start makes the record getInformation
// fills, its playModule the tick side, and its stop ends both.
#pragma once

#include "sound/devices.h"
#include "sound/song_clock.h"
#include "sound/timer.h"

#include <cstdint>

namespace sound {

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
struct ModuleData;  // the player's own form of the module
struct Playback;    // the tick side of a module being played

// A loaded module; it remembers the player that loaded it.
struct Module {
    const ModulePlayer* player;
    ModuleData* data;
};

// Told of every row start as it is noted, in the device's pull (tests and tools).
using RowStartObserver = void (*)(void* user, const RowNote& note);

// One player's state. `info` and `reportedSequence` belong to the main loop; `playback` to the
// device's pull while the tick routine is registered, and to the main loop before and after.
struct PlayerState {
    SoundDevice* device = nullptr;     // from start to stop
    PlayerInfo* info = nullptr;        // from start to stop
    ChannelState* infoChannels = nullptr;
    Playback* playback = nullptr;      // from playModule to stopModule
    std::uint32_t reportedSequence = 0; // the row start the last query reported
    SongClock* clock = nullptr;        // where row starts are noted
    RowStartObserver observer = nullptr;
    void* observerUser = nullptr;
};

// Called for each sampled instrument as the loader reads it.
using InstrumentCallback = void (*)(std::uint16_t instrument, const std::uint8_t* sample, std::uint32_t length);

// A module player: data and operations.
struct ModulePlayer {
    std::uint16_t (*loadModule)(const char* name, SoundDevice* device, InstrumentCallback callback, Module*& module);
    std::uint16_t (*freeModule)(Module* module);
    // The player on the device: creates PlayerInfo; stopping releases it.
    std::uint16_t (*start)(PlayerState& state, SoundDevice* device, SongClock& clock);
    std::uint16_t (*stop)(PlayerState& state);
    std::uint16_t (*playModule)(PlayerState& state, Module* module);
    std::uint16_t (*stopModule)(PlayerState& state);
    // The tick routine the kit's timer runs, its user the PlayerState.
    TickRoutine tick;
    std::uint16_t (*getInformation)(PlayerState& state, PlayerInfo*& info);
    std::uint16_t (*moduleChannels)(Module* module, std::uint16_t& channels);
    // The song's course of a module, which the rows it plays follow.
    const SongFlow* (*courseOf)(Module* module);
    // How long the song plays once through, in milliseconds; 0 when the player cannot tell.
    std::uint32_t (*lengthMs)(Module* module);
};

// The kit's S3M player, over libxmp.
extern const ModulePlayer S3mPlayer;

} // namespace sound
