// The song clock: which row of the song the listener hears now. The player renders ahead of the
// speaker and notes every row start with the index of its first frame; the device's pulls say how
// many frames have been handed over; the output's latency says how many of those are still on
// their way. The row heard now is the last noted row whose first frame has reached the speaker.
// Row starts are noted on the audio side and read by the main loop, each as one coherent note.
#pragma once

#include "platform/audio.h"
#include "sound/song_flow.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace sound {

// A moment of the song as the show reads it: the order-list position and the row.
struct SongTime {
    std::uint16_t position;
    std::uint16_t row;
};

constexpr bool operator==(SongTime a, SongTime b) { return a.position == b.position && a.row == b.row; }

// One channel at the start of a row, as the player library numbers them.
struct ChannelState {
    std::uint8_t instrument;
    std::uint8_t note;
    std::uint8_t volume; // 0..64
    std::uint8_t pan;    // 0 left .. 255 right
};

inline constexpr std::size_t MaxChannels = 32;

// A row start as the player noted it.
struct RowNote {
    std::uint32_t sequence;   // from 1, one per row start since the song was started
    std::uint64_t firstFrame; // index of the row's first frame in everything handed to the device
    SongPlace place;          // where the song's course stands at this row, loop count included
    std::uint16_t pattern, speed, tempo;
    std::array<ChannelState, MaxChannels> channels;
};

// Far more rows than a device buffer ever holds ahead of the speaker: the newest heard row is
// always among them.
inline constexpr std::size_t NoteCount = 256;

// Both halves are shared by the device's pull (which writes) and the main loop (which reads),
// each under its own lock.
struct SongClock {
    // The speaker side: frames handed after the last pull, its time, the pulls so far, and the
    // output's format and latency.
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
};

// The speaker side. A new output counts its frames from 0.
void startSpeakerClock(SongClock& clock, const platform::AudioFormat& format);
// After every pull: all frames handed to the device so far, and the time of the pull.
void noteFramesHanded(SongClock& clock, std::uint64_t handedFrames, std::uint64_t nowNs);
// The index of the frame the speaker plays now: frames handed, minus what the device still holds,
// moved on by the time since the last pull (never past what was handed). Negative before the
// first pull.
std::int64_t speakerFrame(SongClock& clock);

// What the output has taken so far, for the watch over it.
struct OutputProgress {
    std::uint64_t handedFrames;
    std::uint64_t pulls; // since the output was opened
    platform::AudioFormat format;
};
OutputProgress outputProgress(SongClock& clock);
// The output was replaced by one of the same format and rate but another buffer; its pulls are
// counted from `pulls`.
void replaceSpeakerOutput(SongClock& clock, const platform::AudioFormat& obtained, std::uint64_t pulls);

// The row side. No rows noted yet: the song has just been started.
void clearRowNotes(SongClock& clock);
// Keeps a row start (audio side); its sequence number is given here.
void noteRowStart(SongClock& clock, RowNote note);
// The last noted row whose first frame the speaker has reached; false when none has yet.
bool heardRowStart(SongClock& clock, RowNote& out);
// The note of row start `sequence` while the notes still hold it; false once newer ones have
// taken its place (or it has not been noted).
bool keptRowStart(SongClock& clock, std::uint32_t sequence, RowNote& out);

} // namespace sound
