// startMusic, pollMusicClock and stopMusic over the kit's operations, in the order the show
// relies on; any failing operation ends the program with its code.
#include "sound/music.h"

#include "sound/config.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/output_watch.h"

#include <array>

namespace sound {

SongTime MusicClock = {0, 0};

namespace {

// The module from startMusic to stopMusic.
Module* module = nullptr;
// The record the last poll was handed.
PlayerInfo* polledInfo = nullptr;
// The rows the last poll found heard since the one before.
std::array<SongTime, 256> heardSincePoll{};
std::size_t heardSincePollCount = 0;

void check(std::uint16_t code) {
    if (code) soundErrorExit(code);
}

} // namespace

void startMusic(const MusicStart& start) {
    setSoundDefaults();
    SoundKitSettings.useVirtualDma = false;
    if (start.settings)
        SoundConfig = *start.settings;
    else
        loadSoundConfig("midas.cfg");
    check(startSoundKit());
    if (start.afterKitStart) start.afterKitStart();
    check(loadModule(start.moduleName, &S3mPlayer, nullptr, module));
    check(playModule(module, 0));
}

void pollMusicClock() {
    watchOutput();
    getPlayerInfo(currentPlayer(), polledInfo);
    heardSincePollCount = 0;
    if (!polledInfo) return;
    MusicClock = {polledInfo->position, polledInfo->row};
    heardSincePollCount = rowsHeardInLastAnswer(heardSincePoll);
}

std::span<const SongTime> rowsHeardSincePoll() { return {heardSincePoll.data(), heardSincePollCount}; }

void stopMusic() {
    check(stopModule(module));
    polledInfo = nullptr;
    heardSincePollCount = 0;
    check(freeModule(module));
    module = nullptr;
    closeSoundKit();
}

void resetMusic() {
    MusicClock = {0, 0};
    module = nullptr;
    polledInfo = nullptr;
    heardSincePollCount = 0;
}

} // namespace sound
