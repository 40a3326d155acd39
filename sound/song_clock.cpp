// The song clock's two halves: the speaker position, moved on by the device's pulls and by time,
// and the ring of row-start notes the player keeps as it renders ahead.
#include "sound/song_clock.h"

#include "platform/monotonic_clock.h"

#include <mutex>

namespace sound {
namespace {

constexpr std::size_t NoteCount = 256; // far more rows than a device buffer ever holds

// The speaker side, shared by the audio side and the main loop: frames handed after the last
// pull, its time, the pulls so far, and the output's format and latency.
std::mutex speakerLock;
std::uint64_t handed = 0;
std::uint64_t lastPullNs = 0;
bool pulledOnce = false;
std::uint64_t pullCount = 0;
platform::AudioFormat output{};

// The notes, newest at (written - 1) % NoteCount.
std::mutex notesLock;
std::array<RowNote, NoteCount> notes{};
std::uint32_t written = 0;
// The sequence numbers of the last two rows heardRowStart answered (0: none yet).
std::uint32_t answered = 0;
std::uint32_t answeredBefore = 0;

} // namespace

void startSpeakerClock(const platform::AudioFormat& format) {
    std::lock_guard<std::mutex> hold(speakerLock);
    output = format;
    handed = 0;
    pulledOnce = false;
    pullCount = 0;
}

void noteFramesHanded(std::uint64_t handedFrames, std::uint64_t nowNs) {
    std::lock_guard<std::mutex> hold(speakerLock);
    handed = handedFrames;
    lastPullNs = nowNs;
    pulledOnce = true;
    ++pullCount;
}

std::int64_t speakerFrame() {
    const std::uint64_t now = platform::monotonicNs();
    std::lock_guard<std::mutex> hold(speakerLock);
    if (!pulledOnce) return -1;
    const std::uint64_t since = now > lastPullNs ? now - lastPullNs : 0;
    std::int64_t played = std::int64_t(handed) - std::int64_t(output.latencyFrames) +
                          std::int64_t(since * output.rate / 1'000'000'000ull);
    if (played > std::int64_t(handed)) played = std::int64_t(handed);
    return played;
}

OutputProgress outputProgress() {
    std::lock_guard<std::mutex> hold(speakerLock);
    return {handed, pullCount, output};
}

void replaceSpeakerOutput(const platform::AudioFormat& obtained, std::uint64_t pulls) {
    std::lock_guard<std::mutex> hold(speakerLock);
    output.bufferFrames = obtained.bufferFrames;
    output.latencyFrames = obtained.latencyFrames;
    pullCount = pulls;
}

void clearRowNotes() {
    std::lock_guard<std::mutex> hold(notesLock);
    written = 0;
    answered = answeredBefore = 0;
}

void noteRowStart(RowNote note) {
    std::lock_guard<std::mutex> hold(notesLock);
    note.sequence = written + 1;
    notes[written % NoteCount] = note;
    ++written;
}

bool heardRowStart(RowNote& out) {
    const std::int64_t heard = speakerFrame();
    std::lock_guard<std::mutex> hold(notesLock);
    const std::uint32_t kept = heard < 0 ? 0 : written < NoteCount ? written : std::uint32_t(NoteCount);
    answeredBefore = answered;
    for (std::uint32_t back = 1; back <= kept; ++back) {
        const RowNote& note = notes[(written - back) % NoteCount];
        if (std::int64_t(note.firstFrame) > heard) continue; // mixed, not heard yet
        out = note;
        answered = note.sequence;
        return true;
    }
    return false;
}

std::size_t rowsHeardInLastAnswer(std::span<SongTime> out) {
    std::lock_guard<std::mutex> hold(notesLock);
    if (answered <= answeredBefore) return 0;
    const std::uint32_t oldestKept = written > NoteCount ? written - std::uint32_t(NoteCount) + 1 : 1;
    std::uint32_t first = answeredBefore + 1;
    if (first < oldestKept) first = oldestKept;
    if (answered - first + 1 > out.size()) first = answered - std::uint32_t(out.size()) + 1;
    std::size_t count = 0;
    for (std::uint32_t sequence = first; sequence <= answered; ++sequence) {
        const RowNote& note = notes[(sequence - 1) % NoteCount];
        out[count++] = {note.position, note.row};
    }
    return count;
}

} // namespace sound
