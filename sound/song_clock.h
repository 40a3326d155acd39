// The song clock: which row of the song the listener hears now. The player renders ahead of the
// speaker and notes every row start with the index of its first frame; the device's pulls say how
// many frames have been handed over; the output's latency says how many of those are still on
// their way. The row heard now is the last noted row whose first frame has reached the speaker.
// Row starts are noted on the audio side and read by the main loop, each as one coherent note.
#pragma once

#include "platform/audio.h"

#include <array>
#include <cstdint>
#include <span>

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
    std::uint16_t position, pattern, row, speed, tempo, loopCount;
    std::array<ChannelState, MaxChannels> channels;
};

// The speaker side. A new output counts its frames from 0.
void startSpeakerClock(const platform::AudioFormat& format);
// After every pull: all frames handed to the device so far, and the time of the pull.
void noteFramesHanded(std::uint64_t handedFrames, std::uint64_t nowNs);
// The index of the frame the speaker plays now: frames handed, minus what the device still holds,
// moved on by the time since the last pull (never past what was handed). Negative before the
// first pull.
std::int64_t speakerFrame();

// What the output has taken so far, for the watch over it.
struct OutputProgress {
    std::uint64_t handedFrames;
    std::uint64_t pulls; // since the output was opened
    platform::AudioFormat format;
};
OutputProgress outputProgress();
// The output was replaced by one of the same format and rate but another buffer; its pulls are
// counted from `pulls`.
void replaceSpeakerOutput(const platform::AudioFormat& obtained, std::uint64_t pulls);

// The row side. No rows noted yet: the song has just been started.
void clearRowNotes();
// Keeps a row start (audio side); its sequence number is given here.
void noteRowStart(RowNote note);
// The last noted row whose first frame the speaker has reached; false when none has yet.
bool heardRowStart(RowNote& out);
// Every row start heard after the one heardRowStart answered the time before, up to and including
// the one it answered last, oldest first: what a reader asking less often than rows start (a main
// loop held up by its display, a stopped process) would otherwise never see. At most the newest
// `out.size()` of them, and only those the notes still hold; answers how many. None when the last
// answer was the same row as the one before, or none was heard.
std::size_t rowsHeardInLastAnswer(std::span<SongTime> out);

} // namespace sound
