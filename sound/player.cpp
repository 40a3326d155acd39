// The kit's S3M player over libxmp 4.5. The timer runs one libxmp tick (xmp_play_frame) per tick
// routine call; a tick whose frame number is 0 starts a row, and the player notes it on the song
// clock with the index of its first frame. getInformation answers the row the song clock says is
// heard now. The song opens with `speed` silent ticks before its first row.
//
// Which row follows which is decided here, by the song's course (song_flow.h), not by libxmp:
// libxmp 4.5 keeps a pattern loop per channel and orders a row's jumps, breaks and loops otherwise
// than Scream Tracker 3 does. At load the player takes every jump, break and loop command out of
// libxmp's patterns; before libxmp reads a row, the player writes into that row's first such
// cell the jump (second effect slot, read first) and break that lead to the row the course names
// next, or nothing when that row is the one libxmp plays next anyway. libxmp thus plays the
// course's rows with its own timing and sound, and the loop count is the course's.
#include "sound/player.h"

#include "sound/errors.h"
#include "sound/files.h"
#include "sound/s3m_check.h"
#include "sound/song_flow.h"

#include <xmp.h>

#include <new>
#include <vector>

namespace sound {

struct ModuleData {
    xmp_context context = nullptr;
    std::uint16_t channels = 0;
    std::uint16_t speed = 0; // from the header, as played
    std::uint16_t tempo = 0;
    xmp_module* library = nullptr; // libxmp's form of the module, whose cells the player steers
    SongFlow flow;
    // Per pattern row (pattern * 64 + row): the channel whose cell steers libxmp, NoSteering when
    // the row has no flow command.
    std::vector<std::uint8_t> steeringChannel;
    // The song's length once through, as libxmp's scan found it at the load.
    std::uint32_t lengthMs = 0;
};

// Touched only by the tick routine, in the device's pull, once playModule has registered it.
struct Playback {
    ModuleData* playing = nullptr;
    // The row started last, and whether one has started since play.
    SongPlace playingRow{};
    bool rowPlayed = false;
    // The row libxmp starts next, as the song's course has it.
    SongPlace heading{};
    // The cell last written to steer libxmp, cleared once its row has been read.
    xmp_event* steeredCell = nullptr;
    // The silent ticks still to give before the first row, and one such tick's samples.
    std::uint16_t silentTicks = 0;
    std::vector<std::uint8_t> silentTick;
    // libxmp's record of the tick just played.
    xmp_frame_info frame{};
};

namespace {

// libxmp's own effect numbers for the flow commands it reads from an S3M.
constexpr std::uint8_t LibraryJump = 0x0B;     // B, parameter as stored
constexpr std::uint8_t LibraryBreak = 0x0D;    // C, parameter as two decimal digits
constexpr std::uint8_t LibraryExtended = 0x0E; // S, with SBx as 6x
constexpr std::uint8_t LibraryPatternLoop = 0x6;
constexpr std::uint8_t NoSteering = 0xFF;

int xmpFormat(std::uint16_t mode) {
    int flags = 0;
    if (!(mode & ModeStereo)) flags |= XMP_FORMAT_MONO;
    if (!(mode & Mode16Bit)) flags |= XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED;
    return flags;
}

xmp_event* eventAt(const xmp_module& mod, int pattern, int channel, int row) {
    if (pattern >= mod.pat || channel >= mod.chn) return nullptr;
    xmp_track* track = mod.xxt[mod.xxp[pattern]->index[channel]];
    return row < track->rows ? &track->event[row] : nullptr;
}

// The flow command an effect slot holds, if any.
bool flowCommandOf(std::uint8_t type, std::uint8_t parameter, FlowCommand& command) {
    if (type == LibraryJump) {
        command = {FlowCommand::Jump, parameter};
    } else if (type == LibraryBreak) {
        command = {FlowCommand::Break, std::uint8_t((parameter >> 4) * 10 + (parameter & 0x0F))};
    } else if (type == LibraryExtended && parameter >> 4 == LibraryPatternLoop) {
        const std::uint8_t times = parameter & 0x0F;
        command = {times ? FlowCommand::LoopBack : FlowCommand::LoopStart, times};
    } else {
        return false;
    }
    return true;
}

// Reads every row's flow commands out of libxmp's patterns into the song's course, and takes them
// out of the patterns, so that libxmp alone never moves the song other than row by row.
void takeOverFlow(ModuleData& data, xmp_module& mod) {
    data.flow.orders.assign(mod.xxo, mod.xxo + mod.len);
    data.flow.patterns = std::uint16_t(mod.pat);
    data.steeringChannel.assign(std::size_t(mod.pat) * FlowRowsPerPattern, NoSteering);
    std::vector<FlowCommand> commands;
    for (int pattern = 0; pattern < mod.pat; ++pattern) {
        for (int row = 0; row < FlowRowsPerPattern; ++row) {
            commands.clear();
            for (int channel = 0; channel < mod.chn; ++channel) {
                xmp_event* event = eventAt(mod, pattern, channel, row);
                if (!event) continue;
                // libxmp reads the second slot first.
                for (auto [type, parameter] : {std::pair{&event->f2t, &event->f2p}, std::pair{&event->fxt, &event->fxp}}) {
                    FlowCommand command{};
                    if (!flowCommandOf(*type, *parameter, command)) continue;
                    commands.push_back(command);
                    *type = *parameter = 0;
                    std::uint8_t& steering = data.steeringChannel[std::size_t(pattern) * FlowRowsPerPattern + std::size_t(row)];
                    if (steering == NoSteering) steering = std::uint8_t(channel);
                }
            }
            addFlowRow(data.flow, commands);
        }
    }
}

std::uint16_t load(const char* name, SoundDevice*, InstrumentCallback callback, Module*& module) {
    SoundFile* file = nullptr;
    if (const std::uint16_t code = openFileForReading(name, file)) return code;
    std::vector<std::uint8_t> bytes;
    std::uint16_t code = readRestOfFile(file, bytes);
    if (const std::uint16_t closed = closeFile(file); code == 0) code = closed;
    if (code) return code;
    if ((code = checkS3m(bytes))) return code;

    auto* data = new (std::nothrow) ModuleData;
    auto* handle = new (std::nothrow) Module{&S3mPlayer, data};
    if (!data || !handle) {
        delete data;
        delete handle;
        return ErrorOutOfMemory;
    }
    data->context = xmp_create_context();
    if (!data->context || xmp_load_module_from_memory(data->context, bytes.data(), long(bytes.size())) != 0) {
        if (data->context) xmp_free_context(data->context);
        delete data;
        delete handle;
        return ErrorInvalidModule;
    }
    xmp_module_info moduleInfo{};
    xmp_get_module_info(data->context, &moduleInfo);
    data->library = moduleInfo.mod;
    takeOverFlow(*data, *moduleInfo.mod);
    data->channels = std::uint16_t(moduleInfo.mod->chn);
    data->speed = std::uint16_t(moduleInfo.mod->spd);
    data->tempo = std::uint16_t(moduleInfo.mod->bpm);
    data->lengthMs = moduleInfo.num_sequences > 0 && moduleInfo.seq_data ? std::uint32_t(moduleInfo.seq_data[0].duration) : 0;
    if (callback) {
        for (int i = 0; i < moduleInfo.mod->smp; ++i) {
            const xmp_sample& sample = moduleInfo.mod->xxs[i];
            if (sample.len > 0) callback(std::uint16_t(i + 1), sample.data, std::uint32_t(sample.len));
        }
    }
    module = handle;
    return ErrorNone;
}

std::uint16_t release(Module* module) {
    if (!module) return ErrorInvalidArguments;
    if (module->data->context) {
        xmp_release_module(module->data->context);
        xmp_free_context(module->data->context);
    }
    delete module->data;
    delete module;
    return ErrorNone;
}

std::uint16_t start(PlayerState& state, SoundDevice* onDevice, SongClock& clock) {
    state.info = new (std::nothrow) PlayerInfo{};
    state.infoChannels = new (std::nothrow) ChannelState[MaxChannels]{};
    if (!state.info || !state.infoChannels) {
        delete state.info;
        delete[] state.infoChannels;
        state.info = nullptr;
        state.infoChannels = nullptr;
        return ErrorOutOfMemory;
    }
    state.info->channelStates = state.infoChannels;
    state.device = onDevice;
    state.clock = &clock;
    return ErrorNone;
}

std::uint16_t stop(PlayerState& state) {
    delete state.info;
    delete[] state.infoChannels;
    state.info = nullptr;
    state.infoChannels = nullptr;
    state.device = nullptr;
    return ErrorNone;
}

// The cell that steers libxmp out of the row at `place`, or none when the row has no flow command.
xmp_event* steeringCell(const ModuleData& playing, const SongPlace& place) {
    const SongFlow& flow = playing.flow;
    if (place.position >= flow.orders.size()) return nullptr;
    const int pattern = flow.orders[place.position];
    const std::size_t patternRow = std::size_t(pattern) * FlowRowsPerPattern + place.row;
    if (patternRow >= playing.steeringChannel.size() || playing.steeringChannel[patternRow] == NoSteering)
        return nullptr;
    return eventAt(*playing.library, pattern, playing.steeringChannel[patternRow], place.row);
}

// Clears the cell written last (its row has been read), then writes into the cell of `from`'s row
// what takes libxmp on to `to`: for the row below or the next position nothing, for a break a
// break, which libxmp takes into the next position as the song does (passing the end of the list
// as libxmp does); for a loop or a jump, a jump to `to`'s position and a break to its row.
void steer(Playback& playback, const SongPlace& from, const SongPlace& to) {
    xmp_event*& cell = playback.steeredCell;
    if (cell) cell->fxt = cell->fxp = cell->f2t = cell->f2p = 0;
    cell = steeringCell(*playback.playing, from);
    if (!cell || to.move == SongMove::NextRow || to.move == SongMove::NextPosition) return;
    if (to.move != SongMove::Break) {
        cell->f2t = LibraryJump;
        cell->f2p = std::uint8_t(to.position);
    }
    cell->fxt = LibraryBreak;
    cell->fxp = std::uint8_t((to.row / 10) << 4 | to.row % 10);
}

std::uint16_t play(PlayerState& state, Module* module) {
    // The song always plays whole: it goes on past the end at its first position.
    if (!state.device || !module || !state.info) return ErrorInvalidArguments;
    ModuleData* data = module->data;
    const int format = xmpFormat(state.device->outputMode);
    auto* playback = new (std::nothrow) Playback;
    if (!playback) return ErrorOutOfMemory;
    if (xmp_start_player(data->context, state.device->mixingRate, format) != 0) {
        delete playback;
        return ErrorOutOfMemory;
    }
    // The song's first `speed` ticks, at the header's speed and tempo, come before its first row:
    // silence, in ticks as long as libxmp's own (whole frames, cut down).
    xmp_get_frame_info(data->context, &playback->frame);
    const std::size_t frameBytes = (format & XMP_FORMAT_MONO ? 1u : 2u) * (format & XMP_FORMAT_8BIT ? 1u : 2u);
    const int bpm = playback->frame.bpm > 0 ? playback->frame.bpm : 125;
    const std::size_t tickFrames = std::size_t(state.device->mixingRate) * 5 / (2 * std::size_t(bpm));
    playback->silentTick.assign(tickFrames * frameBytes, std::uint8_t(format & XMP_FORMAT_UNSIGNED ? 0x80 : 0x00));
    playback->silentTicks = std::uint16_t(playback->frame.speed);
    playback->playing = data;
    playback->heading = songStart(data->flow);
    steer(*playback, playback->heading, nextSongRow(data->flow, playback->heading));
    clearRowNotes(*state.clock);
    state.reportedSequence = 0;
    PlayerInfo& info = *state.info;
    info.channels = data->channels;
    info.newRow = 0;
    info.speed = data->speed;
    info.tempo = data->tempo;
    info.position = info.pattern = info.row = info.loopCount = 0;
    state.playback = playback;
    return ErrorNone;
}

std::uint16_t stopPlaying(PlayerState& state) {
    if (!state.playback) return ErrorNone;
    // The module is left as loaded, so that a later play of it starts as the first did.
    if (xmp_event* cell = state.playback->steeredCell) cell->fxt = cell->fxp = cell->f2t = cell->f2p = 0;
    xmp_end_player(state.playback->playing->context);
    delete state.playback;
    state.playback = nullptr;
    return ErrorNone;
}

void noteRow(PlayerState& state, std::uint64_t firstFrame) {
    Playback& playback = *state.playback;
    const xmp_frame_info& frame = playback.frame;
    const SongFlow& flow = playback.playing->flow;
    SongPlace now = playback.heading;
    if (frame.pos != now.position || frame.row != now.row) {
        // libxmp went elsewhere (an S00 its effect memory turns into a loop, say): the clock follows
        // what is played, and a position entered counts as the course counts it.
        now = playback.rowPlayed ? playback.playingRow : songStart(flow);
        if (playback.rowPlayed && frame.pos != now.position) {
            now.loopStart = 0;
            if (frame.pos < now.position) now.loopCount = std::uint16_t((now.loopCount + 1) % 256);
        }
        now.position = std::uint16_t(frame.pos);
        now.row = std::uint16_t(frame.row);
    }
    playback.playingRow = now;
    playback.rowPlayed = true;
    playback.heading = nextSongRow(flow, now);
    steer(playback, playback.heading, nextSongRow(flow, playback.heading));

    RowNote note{};
    note.firstFrame = firstFrame;
    note.place = now;
    note.pattern = std::uint16_t(frame.pattern);
    note.speed = std::uint16_t(frame.speed);
    note.tempo = std::uint16_t(frame.bpm);
    for (std::size_t c = 0; c < MaxChannels && c < playback.playing->channels; ++c) {
        const xmp_channel_info& ch = frame.channel_info[c];
        note.channels[c] = {ch.instrument, ch.note, ch.volume, ch.pan};
    }
    noteRowStart(*state.clock, note);
    if (state.observer) {
        note.sequence = state.clock->written; // read back in the same context that wrote it
        state.observer(state.observerUser, note);
    }
}

std::uint16_t tick(void* user, std::uint64_t firstFrame, const std::uint8_t*& samples, std::uint32_t& bytes) {
    PlayerState& state = *static_cast<PlayerState*>(user);
    if (!state.playback) return ErrorChannelsNotOpen;
    Playback& playback = *state.playback;
    if (playback.silentTicks > 0) {
        --playback.silentTicks;
        samples = playback.silentTick.data();
        bytes = std::uint32_t(playback.silentTick.size());
        return ErrorNone;
    }
    if (xmp_play_frame(playback.playing->context) != 0) return ErrorChannelsNotOpen;
    xmp_get_frame_info(playback.playing->context, &playback.frame);
    if (playback.frame.frame == 0) noteRow(state, firstFrame);
    samples = static_cast<const std::uint8_t*>(playback.frame.buffer);
    bytes = std::uint32_t(playback.frame.buffer_size);
    return ErrorNone;
}

std::uint16_t getInformation(PlayerState& state, PlayerInfo*& out) {
    out = state.info;
    if (!state.info) return ErrorNone;
    PlayerInfo& info = *state.info;
    RowNote note{};
    if (!heardRowStart(*state.clock, note)) {
        info.newRow = 0;
        return ErrorNone;
    }
    info.newRow = note.sequence != state.reportedSequence ? 1 : 0;
    state.reportedSequence = note.sequence;
    info.speed = note.speed;
    info.tempo = note.tempo;
    info.position = note.place.position;
    info.pattern = note.pattern;
    info.row = note.place.row;
    info.loopCount = note.place.loopCount;
    for (std::size_t c = 0; c < MaxChannels && c < info.channels; ++c) state.infoChannels[c] = note.channels[c];
    return ErrorNone;
}

std::uint16_t moduleChannels(Module* module, std::uint16_t& channels) {
    channels = module ? module->data->channels : 0;
    return ErrorNone;
}

const SongFlow* courseOf(Module* module) { return module ? &module->data->flow : nullptr; }

std::uint32_t lengthOf(Module* module) { return module ? module->data->lengthMs : 0; }

} // namespace

const ModulePlayer S3mPlayer = {load, release, start, stop, play, stopPlaying, tick, getInformation, moduleChannels, courseOf,
                                  lengthOf};

} // namespace sound
