// The song clock's two halves: the speaker position, moved on by the device's pulls and by time,
// and the ring of row-start notes the player keeps as it renders ahead.
#include "sound/song_clock.h"

#include "platform/monotonic_clock.h"

namespace sound {

void startSpeakerClock(SongClock& clock, const platform::AudioFormat& format) {
    std::lock_guard<std::mutex> hold(clock.speakerLock);
    clock.output = format;
    clock.handed = 0;
    // Until the next pull sets this, speakerFrame answers -1, so the old lastPullNs is never used.
    clock.pulledOnce = false;
    clock.pullCount = 0;
}

void noteFramesHanded(SongClock& clock, std::uint64_t handedFrames, std::uint64_t nowNs) {
    std::lock_guard<std::mutex> hold(clock.speakerLock);
    clock.handed = handedFrames;
    clock.lastPullNs = nowNs;
    clock.pulledOnce = true;
    ++clock.pullCount;
}

std::int64_t speakerFrame(SongClock& clock) {
    const std::uint64_t now = platform::monotonicNs();
    std::lock_guard<std::mutex> hold(clock.speakerLock);
    if (!clock.pulledOnce) return -1;
    // The time is read before the lock, so a pull may store a later one in between; the unsigned
    // difference would then wrap to a huge value.
    const std::uint64_t since = now > clock.lastPullNs ? now - clock.lastPullNs : 0;
    // With 4096 frames handed, a latency of 2048, a rate of 48000 and 10 ms since the pull, this
    // gives 4096 - 2048 + 480 = 2528. It is negative while the latency outweighs the rest.
    std::int64_t played = std::int64_t(clock.handed) - std::int64_t(clock.output.latencyFrames) +
                          std::int64_t(since * clock.output.rate / 1'000'000'000ull);
    if (played > std::int64_t(clock.handed)) played = std::int64_t(clock.handed);
    return played;
}

OutputProgress outputProgress(SongClock& clock) {
    std::lock_guard<std::mutex> hold(clock.speakerLock);
    return {clock.handed, clock.pullCount, clock.output};
}

void replaceSpeakerOutput(SongClock& clock, const platform::AudioFormat& obtained, std::uint64_t pulls) {
    std::lock_guard<std::mutex> hold(clock.speakerLock);
    // The handed count and the rate stay, so the firstFrame of notes already kept still compares
    // with speakerFrame.
    clock.output.bufferFrames = obtained.bufferFrames;
    clock.output.latencyFrames = obtained.latencyFrames;
    clock.pullCount = pulls;
}

void clearRowNotes(SongClock& clock) {
    std::lock_guard<std::mutex> hold(clock.notesLock);
    // Old notes stay in the array, but both readers go by this count and cannot reach them.
    clock.written = 0;
}

void noteRowStart(SongClock& clock, RowNote note) {
    std::lock_guard<std::mutex> hold(clock.notesLock);
    note.sequence = clock.written + 1;
    clock.notes[clock.written % NoteCount] = note;
    ++clock.written;
}

bool heardRowStart(SongClock& clock, RowNote& out) {
    // Taken before notesLock, so the two locks are never held together.
    const std::int64_t heard = speakerFrame(clock);
    std::lock_guard<std::mutex> hold(clock.notesLock);
    const std::uint32_t written = clock.written;
    const std::uint32_t kept = heard < 0 ? 0 : written < NoteCount ? written : std::uint32_t(NoteCount);
    // From the newest back, so the first note reached is the latest one heard.
    for (std::uint32_t back = 1; back <= kept; ++back) {
        const RowNote& note = clock.notes[(written - back) % NoteCount];
        if (std::int64_t(note.firstFrame) > heard) continue; // mixed, not heard yet
        out = note;
        return true;
    }
    return false;
}

bool keptRowStart(SongClock& clock, std::uint32_t sequence, RowNote& out) {
    std::lock_guard<std::mutex> hold(clock.notesLock);
    // With 300 written, sequences 45 to 300 are still held. The test against written comes first,
    // as the subtraction would wrap.
    if (sequence == 0 || sequence > clock.written || clock.written - sequence >= NoteCount) return false;
    out = clock.notes[(sequence - 1) % NoteCount];
    return true;
}

} // namespace sound
