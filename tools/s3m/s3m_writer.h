// Builds Scream Tracker 3 modules (.s3m) in memory from a plain description.
// Used by the soundtrack generator and by test fixtures; it can also write deliberately
// malformed instruments (AdLib, stereo, 16-bit, packed, oversized) so loaders can be tested.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace s3m {

inline constexpr int RowsPerPattern = 64;
inline constexpr int MaxChannels = 16;

inline constexpr std::uint8_t NoNote = 255;    // cell carries no note
inline constexpr std::uint8_t NoteOff = 254;   // "^^": cut the channel
inline constexpr std::uint8_t NoVolume = 255;  // cell carries no volume column
inline constexpr std::uint8_t NoCommand = 0;

inline constexpr std::uint8_t OrderMarker = 254;  // "+++": skipped by players
inline constexpr std::uint8_t OrderEnd = 255;     // "---": end of song

inline constexpr std::uint16_t TrackerVersion320 = 0x1320;

// Command number of an effect letter: 'A' is 1, 'B' 2 ... 'Z' 26.
constexpr std::uint8_t command(char letter) {
    return static_cast<std::uint8_t>(letter - 'A' + 1);
}

// Packed S3M note byte: octave in the high nibble, semitone (0 = C .. 11 = B) in the low one.
constexpr std::uint8_t note(int octave, int semitone) {
    return static_cast<std::uint8_t>((octave << 4) | semitone);
}

// One channel of one row. Fields at their defaults are not written.
struct Cell {
    std::uint8_t note = NoNote;
    std::uint8_t instrument = 0;  // 1-based; 0 = none
    std::uint8_t volume = NoVolume;  // 0..64
    std::uint8_t command = NoCommand;  // 1..26 ('A'..'Z'), or any raw byte
    std::uint8_t info = 0;
};

// Effect cells for the commands the fixtures use most.
constexpr Cell speed(std::uint8_t ticksPerRow) { return {NoNote, 0, NoVolume, command('A'), ticksPerRow}; }
constexpr Cell jump(std::uint8_t position) { return {NoNote, 0, NoVolume, command('B'), position}; }
// The info byte is written as given; players read it as two decimal digits (0x32 = row 32).
constexpr Cell breakTo(std::uint8_t info) { return {NoNote, 0, NoVolume, command('C'), info}; }
constexpr Cell patternLoop(std::uint8_t count) {
    return {NoNote, 0, NoVolume, command('S'), static_cast<std::uint8_t>(0xB0 | (count & 0x0F))};
}
constexpr Cell patternDelay(std::uint8_t rows) {
    return {NoNote, 0, NoVolume, command('S'), static_cast<std::uint8_t>(0xE0 | (rows & 0x0F))};
}
constexpr Cell tempo(std::uint8_t bpm) { return {NoNote, 0, NoVolume, command('T'), bpm}; }

struct Pattern {
    std::array<std::array<Cell, MaxChannels>, RowsPerPattern> rows{};

    Cell& at(int row, int channel) { return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)]; }
    const Cell& at(int row, int channel) const {
        return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
    }
};

inline constexpr std::uint8_t InstrumentEmpty = 0;
inline constexpr std::uint8_t InstrumentSampled = 1;
inline constexpr std::uint8_t InstrumentAdlibMelody = 2;  // 3..7 are the AdLib drums

struct Instrument {
    std::uint8_t type = InstrumentSampled;
    std::string name;       // up to 27 characters kept
    std::string fileName;   // up to 12 characters kept
    std::vector<std::int8_t> data;  // signed 8-bit PCM, stored unsigned in the file
    bool loop = false;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;  // exclusive
    std::uint8_t volume = 64;
    std::uint32_t c2spd = 8363;  // playback rate of C-4
    std::uint8_t packing = 0;    // 0 unpacked, 1 = DP30ADPCM (unsupported by most players)
    bool stereo = false;         // flag bit 2
    bool sixteenBit = false;     // flag bit 4
    std::optional<std::uint32_t> declaredLength;  // length field when it differs from data.size()
    std::array<std::uint8_t, 12> adlibRegisters{};  // written for AdLib types only
};

struct Module {
    std::string name;  // up to 27 characters kept
    std::uint8_t initialSpeed = 6;
    std::uint8_t initialTempo = 125;
    std::uint8_t globalVolume = 64;
    std::uint8_t masterVolume = 48;  // 0..127; the stereo bit is added from `stereo`
    bool stereo = true;
    int channels = 4;  // 1..16 used channels, alternating left and right
    std::vector<std::uint8_t> pans;  // per used channel, 0 (left)..15 (right); default 3/12
    std::vector<std::uint8_t> orders;  // written as given: pattern numbers, 254, 255
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    std::uint16_t trackerVersion = TrackerVersion320;
    std::uint16_t flags = 0;
};

// The module's file bytes. Cells on channels at or above `channels` are not written.
std::vector<std::uint8_t> write(const Module& module);

}  // namespace s3m
