// startMusic, pollMusicClock and stopMusic over the kit's operations, in the order the show
// relies on; any failing operation ends the program with its code.
#include "sound/music.h"

#include "gfx/frame.h"
#include "sound/config.h"
#include "sound/errors.h"
#include "sound/kit.h"

#include <optional>
#include <string>

namespace sound {

MusicClockState MusicClock = {0, 0};

namespace {

// The module from startMusic to stopMusic.
Module* module = nullptr;
// The player the last poll asked, and the record it handed back.
ModulePlayer* polledPlayer = nullptr;
PlayerInfo* polledInfo = nullptr;

void check(std::uint16_t code) {
    if (code) soundErrorExit(code);
}

// What startMusic loads, and the settings it takes instead of the file's when given.
std::string moduleName = "vartelio.s3m";
std::optional<SoundSettings> presetSettings;

// The 203 exit of a failed BackBuffer allocation closes the kit first.
void closeKitForHeapOverflow() { closeSoundKit(); }

} // namespace

void startMusic() {
    setSoundDefaults();
    SoundKitSettings.useVirtualDma = false;
    if (presetSettings)
        SoundConfig = *presetSettings;
    else
        loadSoundConfig("midas.cfg");
    check(startSoundKit());
    gfx::setHeapOverflowCleanup(closeKitForHeapOverflow);
    gfx::allocBackBuffer();
    check(loadModule(moduleName.c_str(), &S3mPlayer, nullptr, module));
    check(playModule(module, 0));
}

void pollMusicClock() {
    watchOutput();
    polledPlayer = currentPlayer();
    getPlayerInfo(polledPlayer, polledInfo);
    if (!polledInfo) return;
    MusicClock.position = polledInfo->position;
    MusicClock.row = polledInfo->row;
}

void stopMusic() {
    check(stopModule(module));
    polledInfo = nullptr;
    check(freeModule(module));
    module = nullptr;
    closeSoundKit();
}

void resetMusic() {
    MusicClock = {0, 0};
    module = nullptr;
    polledPlayer = nullptr;
    polledInfo = nullptr;
    moduleName = "vartelio.s3m";
    presetSettings.reset();
}

void setMusicSource(const char* name, const SoundSettings* settings) {
    moduleName = name;
    if (settings)
        presetSettings = *settings;
    else
        presetSettings.reset();
}

} // namespace sound
