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
#include "sound/config.h"
#include "sound/errors.h"
#include "sound/files.h"
#include "sound/kit.h"
#include "sound/s3m_check.h"
#include "sound/song_clock.h"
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
};

namespace {

// libxmp's own effect numbers for the flow commands it reads from an S3M.
constexpr std::uint8_t LibraryJump = 0x0B;     // B, parameter as stored
constexpr std::uint8_t LibraryBreak = 0x0D;    // C, parameter as two decimal digits
constexpr std::uint8_t LibraryExtended = 0x0E; // S, with SBx as 6x
constexpr std::uint8_t LibraryPatternLoop = 0x6;
constexpr std::uint8_t NoSteering = 0xFF;

// The module being played and the device it plays on.
ModuleData* playing = nullptr;
SoundDevice* device = nullptr;
// The record getInformation fills, and its channel records; from start to stop.
PlayerInfo* info = nullptr;
ChannelState* infoChannels = nullptr;
// The timer's rate setter, while the player has one.
RateSetter rateSetter = nullptr;
// Who is told of each row start (tests).
RowStartObserver rowStartObserver = nullptr;

// Tick side (timer context).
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
// The tempo last given to the rate setter, and libxmp's record of the tick just played.
int lastTempo = 0;
xmp_frame_info frame{};

// Main loop: the sequence number of the row start the last query reported.
std::uint32_t reportedSequence = 0;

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

std::uint16_t start(SoundDevice* onDevice) {
    info = new (std::nothrow) PlayerInfo{};
    infoChannels = new (std::nothrow) ChannelState[MaxChannels]{};
    if (!info || !infoChannels) {
        delete info;
        delete[] infoChannels;
        info = nullptr;
        infoChannels = nullptr;
        return ErrorOutOfMemory;
    }
    info->channelStates = infoChannels;
    device = onDevice;
    return ErrorNone;
}

std::uint16_t stop() {
    delete info;
    delete[] infoChannels;
    info = nullptr;
    infoChannels = nullptr;
    device = nullptr;
    return ErrorNone;
}

// The cell that steers libxmp out of the row at `place`, or none when the row has no flow command.
xmp_event* steeringCell(const SongPlace& place) {
    const SongFlow& flow = playing->flow;
    if (place.position >= flow.orders.size()) return nullptr;
    const int pattern = flow.orders[place.position];
    const std::size_t patternRow = std::size_t(pattern) * FlowRowsPerPattern + place.row;
    if (patternRow >= playing->steeringChannel.size() || playing->steeringChannel[patternRow] == NoSteering)
        return nullptr;
    return eventAt(*playing->library, pattern, playing->steeringChannel[patternRow], place.row);
}

// Clears the cell written last (its row has been read), then writes into the cell of `from`'s row
// what takes libxmp on to `to`: for the row below or the next position nothing, for a break a
// break, which libxmp takes into the next position as the song does (passing the end of the list
// as libxmp does); for a loop or a jump, a jump to `to`'s position and a break to its row.
void steer(const SongPlace& from, const SongPlace& to) {
    if (steeredCell) steeredCell->fxt = steeredCell->fxp = steeredCell->f2t = steeredCell->f2p = 0;
    steeredCell = steeringCell(from);
    if (!steeredCell || to.move == SongMove::NextRow || to.move == SongMove::NextPosition) return;
    if (to.move != SongMove::Break) {
        steeredCell->f2t = LibraryJump;
        steeredCell->f2p = std::uint8_t(to.position);
    }
    steeredCell->fxt = LibraryBreak;
    steeredCell->fxp = std::uint8_t((to.row / 10) << 4 | to.row % 10);
}

std::uint16_t play(Module* module, std::uint16_t, std::uint16_t) {
    // The loop range is always the whole song: it goes on past the end at its first position.
    if (!device || !module) return ErrorInvalidArguments;
    ModuleData* data = module->data;
    const int format = xmpFormat(device->outputMode);
    if (xmp_start_player(data->context, device->mixingRate, format) != 0) return ErrorOutOfMemory;
    // The song's first `speed` ticks, at the header's speed and tempo, come before its first row:
    // silence, in ticks as long as libxmp's own (whole frames, cut down).
    xmp_get_frame_info(data->context, &frame);
    const std::size_t frameBytes = (format & XMP_FORMAT_MONO ? 1u : 2u) * (format & XMP_FORMAT_8BIT ? 1u : 2u);
    const std::size_t tickFrames = std::size_t(device->mixingRate) * 5 / (2 * std::size_t(frame.bpm > 0 ? frame.bpm : 125));
    silentTick.assign(tickFrames * frameBytes, format & XMP_FORMAT_UNSIGNED ? 0x80 : 0x00);
    silentTicks = std::uint16_t(frame.speed);
    playing = data;
    rowPlayed = false;
    steeredCell = nullptr;
    heading = songStart(data->flow);
    steer(heading, nextSongRow(data->flow, heading));
    lastTempo = 0;
    clearRowNotes();
    reportedSequence = 0;
    info->channels = data->channels;
    info->newRow = 0;
    info->speed = data->speed;
    info->tempo = data->tempo;
    info->position = info->pattern = info->row = info->loopCount = 0;
    return ErrorNone;
}

std::uint16_t stopPlaying() {
    if (!playing) return ErrorNone;
    xmp_end_player(playing->context);
    playing = nullptr;
    return ErrorNone;
}

void noteRow(std::uint64_t firstFrame) {
    SongPlace now = heading;
    if (frame.pos != now.position || frame.row != now.row) {
        // libxmp went elsewhere (an S00 its effect memory turns into a loop, say): the clock follows
        // what is played, and a position entered counts as the course counts it.
        now = rowPlayed ? playingRow : songStart(playing->flow);
        if (rowPlayed && frame.pos != now.position) {
            now.loopStart = 0;
            if (frame.pos < now.position) now.loopCount = std::uint16_t((now.loopCount + 1) % 256);
        }
        now.position = std::uint16_t(frame.pos);
        now.row = std::uint16_t(frame.row);
    }
    playingRow = now;
    rowPlayed = true;
    heading = nextSongRow(playing->flow, now);
    steer(heading, nextSongRow(playing->flow, heading));

    RowNote note{};
    note.firstFrame = firstFrame;
    note.position = std::uint16_t(frame.pos);
    note.pattern = std::uint16_t(frame.pattern);
    note.row = std::uint16_t(frame.row);
    note.speed = std::uint16_t(frame.speed);
    note.tempo = std::uint16_t(frame.bpm);
    note.loopCount = now.loopCount;
    for (std::size_t c = 0; c < MaxChannels && c < playing->channels; ++c) {
        const xmp_channel_info& ch = frame.channel_info[c];
        note.channels[c] = {ch.instrument, ch.note, ch.volume, ch.pan};
    }
    if (rowStartObserver) rowStartObserver({firstFrame, note.position, note.row, note.loopCount});
    noteRowStart(note);
}

void tellTempo() {
    if (frame.bpm == lastTempo) return;
    lastTempo = frame.bpm;
    if (rateSetter) rateSetter(std::uint32_t(frame.bpm) * 2 * 100 / 5);
}

std::uint16_t tick(std::uint64_t firstFrame, const std::uint8_t*& samples, std::uint32_t& bytes) {
    if (!playing) return ErrorChannelsNotOpen;
    if (silentTicks > 0) {
        --silentTicks;
        tellTempo();
        samples = silentTick.data();
        bytes = std::uint32_t(silentTick.size());
        return ErrorNone;
    }
    if (xmp_play_frame(playing->context) != 0) return ErrorChannelsNotOpen;
    xmp_get_frame_info(playing->context, &frame);
    if (frame.frame == 0) noteRow(firstFrame);
    tellTempo();
    samples = static_cast<const std::uint8_t*>(frame.buffer);
    bytes = std::uint32_t(frame.buffer_size);
    return ErrorNone;
}

std::uint16_t setRateSetter(RateSetter setter) {
    rateSetter = setter;
    return ErrorNone;
}

std::uint16_t getInformation(PlayerInfo*& out) {
    out = info;
    if (!info) return ErrorNone;
    RowNote note{};
    if (!heardRowStart(note)) {
        info->newRow = 0;
        return ErrorNone;
    }
    info->newRow = note.sequence != reportedSequence ? 1 : 0;
    reportedSequence = note.sequence;
    info->speed = note.speed;
    info->tempo = note.tempo;
    info->position = note.position;
    info->pattern = note.pattern;
    info->row = note.row;
    info->loopCount = note.loopCount;
    for (std::size_t c = 0; c < MaxChannels && c < info->channels; ++c) infoChannels[c] = note.channels[c];
    return ErrorNone;
}

std::uint16_t moduleChannels(Module* module, std::uint16_t& channels) {
    channels = module ? module->data->channels : 0;
    return ErrorNone;
}

} // namespace

void setRowStartObserver(RowStartObserver observer) { rowStartObserver = observer; }

ModulePlayer S3mPlayer = {load, release, start, stop, play, stopPlaying, tick, setRateSetter, getInformation, moduleChannels};

} // namespace sound
