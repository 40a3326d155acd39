// The kit's S3M player over libxmp 4.5. The timer runs one libxmp tick (xmp_play_frame) per tick
// routine call; a tick whose frame number is 0 starts a row, and the player notes it on the song
// clock with the index of its first frame. getInformation answers the row the song clock says is
// heard now. The loop count is kept here: libxmp misses backward jumps to a position other than
// the song's start.
#include "sound/config.h"
#include "sound/errors.h"
#include "sound/files.h"
#include "sound/kit.h"
#include "sound/s3m_check.h"
#include "sound/song_clock.h"

#include <xmp.h>

#include <new>
#include <vector>

namespace sound {

struct ModuleData {
    xmp_context context = nullptr;
    std::uint16_t channels = 0;
    std::uint16_t speed = 0; // from the header, as played
    std::uint16_t tempo = 0;
};

namespace {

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

// Tick side (timer context): the last row start's position, libxmp's loop count there, ours,
// the tempo last given to the rate setter, and libxmp's frame record.
int lastPosition = -1;
int lastLibraryLoops = 0;
std::uint16_t loopCount = 0;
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

std::uint16_t play(Module* module, std::uint16_t, std::uint16_t) {
    // The loop range is always the whole song: libxmp goes on past the end at position 0.
    if (!device || !module) return ErrorInvalidArguments;
    ModuleData* data = module->data;
    if (xmp_start_player(data->context, device->mixingRate, xmpFormat(device->outputMode)) != 0)
        return ErrorOutOfMemory;
    playing = data;
    lastPosition = -1;
    lastLibraryLoops = 0;
    loopCount = 0;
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
    // A position is entered when it differs from the last, or libxmp went round to the same one
    // (a jump to itself, a one-position song); going back to it or an earlier one is a loop.
    const bool entered = frame.pos != lastPosition || frame.loop_count != lastLibraryLoops;
    if (entered && lastPosition >= 0 && frame.pos <= lastPosition) loopCount = std::uint16_t((loopCount + 1) % 256);
    lastPosition = frame.pos;
    lastLibraryLoops = frame.loop_count;

    RowNote note{};
    note.firstFrame = firstFrame;
    note.position = std::uint16_t(frame.pos);
    note.pattern = std::uint16_t(frame.pattern);
    note.row = std::uint16_t(frame.row);
    note.speed = std::uint16_t(frame.speed);
    note.tempo = std::uint16_t(frame.bpm);
    note.loopCount = loopCount;
    for (std::size_t c = 0; c < MaxChannels && c < playing->channels; ++c) {
        const xmp_channel_info& ch = frame.channel_info[c];
        note.channels[c] = {ch.instrument, ch.note, ch.volume, ch.pan};
    }
    if (rowStartObserver) rowStartObserver({firstFrame, note.position, note.row, note.loopCount});
    noteRowStart(note);
}

std::uint16_t tick(std::uint64_t firstFrame, const std::uint8_t*& samples, std::uint32_t& bytes) {
    if (!playing) return ErrorChannelsNotOpen;
    if (xmp_play_frame(playing->context) != 0) return ErrorChannelsNotOpen;
    xmp_get_frame_info(playing->context, &frame);
    if (frame.frame == 0) noteRow(firstFrame);
    if (frame.bpm != lastTempo) {
        lastTempo = frame.bpm;
        if (rateSetter) rateSetter(std::uint32_t(frame.bpm) * 2 * 100 / 5);
    }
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
