// startMusic, pollMusicClock and stopMusic over the kit's operations, in the order the show
// relies on; any failing operation ends the program with its code.
#include "sound/music.h"

#include "sound/config.h"
#include "sound/kit.h"
#include "sound/kit_state.h"
#include "sound/output_watch.h"

#include "platform/audio.h"
#include "platform/monotonic_clock.h"

namespace sound {

SongTime MusicClock = {0, 0};

namespace {

void check(std::uint16_t code) {
    if (code) soundErrorExit(code);
}

} // namespace

std::uint16_t openMusic(const MusicStart& start) {
    if (const std::uint16_t code = loadMusic(start, nullptr)) return code;
    return playLoadedMusic();
}

std::uint16_t loadMusic(const MusicStart& start, const char** file) {
    const char* unused = nullptr;
    // Binding to a local when the caller gave no `file` lets every failure path below write the
    // name without testing for null.
    const char*& failedFile = file ? *file : unused;
    failedFile = nullptr;
    MusicClock = {0, 0};
    setSoundDefaults();
    if (start.settings) {
        // The caller's settings are copied into SoundConfig, so the kit starts from the same
        // object whether they came from here or from the file.
        SoundConfig = *start.settings;
    } else if (const std::uint16_t code = readSoundSettings(ConfigFileName, SoundConfig)) {
        failedFile = ConfigFileName;
        return code;
    }
    if (const std::uint16_t code = startSoundKit(SoundConfig)) return code;
    if (start.afterKitStart) start.afterKitStart();
    Module* module = nullptr;
    if (const std::uint16_t code = loadModule(start.moduleName, &S3mPlayer, nullptr, module)) {
        failedFile = start.moduleName;
        return code;
    }
    // The road holds the module from here on: playLoadedMusic, closeMusic, restartMusic and
    // takeHeardRow all find it there.
    runningKit()->road.module = module;
    return 0;
}

std::uint16_t playLoadedMusic() {
    Kit* kit = runningKit();
    return playModule(kit ? kit->road.module : nullptr, 0);
}

void startMusic(const MusicStart& start) { check(openMusic(start)); }

SongPoll pollMusicClock() {
    Kit* kit = runningKit();
    if (!kit) return {MusicClock, {}};
    // The watch may swap the output, so it looks before the row heard is asked for.
    watchOutput(*kit);
    MusicRoad& road = kit->road;
    getPlayerInfo(currentPlayer(), road.polledInfo);
    if (!road.polledInfo) return {MusicClock, {}};
    MusicClock = {road.polledInfo->position, road.polledInfo->row};
    // Read only after getPlayerInfo, since the player's getInformation is what moves
    // reportedSequence on to the row heard now.
    const std::uint32_t heard = kit->playerState.reportedSequence;
    // The range never runs backwards: with polledUpTo 12, a heard 15 gives rows 13 to 15, while a
    // heard 10 gives an empty range and leaves polledUpTo at 12.
    const HeardRows since{road.polledUpTo, heard > road.polledUpTo ? heard : road.polledUpTo};
    road.polledUpTo = since.upTo;
    return {MusicClock, since};
}

bool takeHeardRow(HeardRows& rows, SongTime& row) {
    Kit* kit = runningKit();
    if (!kit || rows.after >= rows.upTo) return false;
    MusicRoad& road = kit->road;
    const std::uint32_t sequence = rows.after + 1;
    RowNote note{};
    if (keptRowStart(kit->clock, sequence, note)) {
        road.takenPlace = note.place;
    } else {
        // Held up for longer than the notes last: the song's course says which rows the player
        // went through, from the last one taken.
        const SongFlow* course = road.module ? road.module->player->courseOf(road.module) : nullptr;
        // The course can only be followed forwards from the last row taken; otherwise the rest of
        // the range is dropped, so a caller looping until false comes to an end.
        if (!course || road.takenSequence >= sequence) {
            rows.after = rows.upTo;
            return false;
        }
        // Stops one row short, and the line after the loop takes the last step: with row 4 taken
        // and 8 wanted, the loop walks 5, 6 and 7. With nothing taken yet, sequence 1 is the
        // song's start.
        while (road.takenSequence + 1 < sequence) {
            road.takenPlace = road.takenSequence == 0 ? songStart(*course) : nextSongRow(*course, road.takenPlace);
            ++road.takenSequence;
        }
        road.takenPlace = sequence == 1 ? songStart(*course) : nextSongRow(*course, road.takenPlace);
    }
    road.takenSequence = sequence;
    rows.after = sequence;
    row = {road.takenPlace.position, road.takenPlace.row};
    return true;
}

std::uint16_t closeMusic() {
    Kit* kit = runningKit();
    Module* module = kit ? kit->road.module : nullptr;
    if (const std::uint16_t code = stopModule()) return code;
    // Cleared between the stop and the free, so that the road never points at a freed module;
    // `module` was copied out beforehand for the free.
    if (kit) kit->road = {};
    if (const std::uint16_t code = freeModule(module)) return code;
    closeSoundKit();
    return 0;
}

void stopMusic() { check(closeMusic()); }

std::uint16_t restartMusic() {
    Kit* kit = runningKit();
    if (!kit || !kit->road.module) return 0;
    if (const std::uint16_t code = stopModule()) return code;
    // The device's pull uses the timer too, so the output is halted before the timer is set up
    // anew.
    platform::stopAudio();
    startDeviceOutput(kit->timer, kit->timer.format);
    kit->watch = {};
    Module* module = kit->road.module;
    kit->road = {};
    // Only the module is carried over. The player's reportedSequence goes back to 0 on play, so an
    // old polledUpTo of 500 would make the polls answer empty ranges.
    kit->road.module = module;
    MusicClock = {0, 0};
    platform::startAudio();
    return playModule(module, 0);
}

void resumeSongClock() {
    Kit* kit = runningKit();
    if (!kit) return;
    const OutputProgress progress = outputProgress(kit->clock);
    noteFramesHanded(kit->clock, progress.handedFrames, platform::monotonicNs());
    // The watch starts again: the time held was no stall.
    kit->watch.watching = false;
}

std::uint64_t songElapsedNs() {
    Kit* kit = runningKit();
    if (!kit) return 0;
    const std::int64_t frame = speakerFrame(kit->clock);
    const std::uint32_t rate = kit->clock.output.rate;
    // Nothing of the song has sounded yet, or there is no rate to divide by.
    if (frame <= 0 || rate == 0) return 0;
    // Multiplied before dividing to keep the fraction of a second: 72000 frames at 48000 give
    // 1,500,000,000 ns.
    return std::uint64_t(frame) * 1'000'000'000ull / rate;
}

std::uint64_t songLengthNs() {
    Kit* kit = runningKit();
    Module* module = kit ? kit->road.module : nullptr;
    if (!module || !module->player->lengthMs) return 0;
    // Widened before multiplying, as 32 bits would overflow after about 4.3 seconds of song.
    return std::uint64_t(module->player->lengthMs(module)) * 1'000'000ull;
}

} // namespace sound
