// The course of an S3M song as Scream Tracker 3 plays it: which row follows which, from the order
// list and each row's position jumps (B), pattern breaks (C) and pattern loops (SB0, SBx), and how
// often the song has gone back. The S3M player follows it and has the library play the same rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sound {

// A row's command that changes where the song goes, in the order of the row's channels.
struct FlowCommand {
    enum Kind : std::uint8_t {
        Jump,      // B: to the position in `value`, row 0
        Break,     // C: to the next position, at the row in `value` (0..63)
        LoopStart, // SB0: the pattern loop starts at this row
        LoopBack,  // SBx: play from the loop start again, `value` more times
    };
    Kind kind;
    std::uint8_t value;
};

inline constexpr int FlowRowsPerPattern = 64;

// The order list as stored (an entry 255 ends the song, an entry that names no pattern is passed
// over) and the flow commands of every row of every pattern.
struct SongFlow {
    std::vector<std::uint8_t> orders;
    std::uint16_t patterns = 0;
    // The commands of pattern p, row r are commands[rowBegin[i]] up to commands[rowBegin[i + 1]],
    // i = p * FlowRowsPerPattern + r.
    std::vector<std::uint32_t> rowBegin;
    std::vector<FlowCommand> commands;
};

// Appends the next row's commands (rows are added in order, pattern by pattern).
void addFlowRow(SongFlow& flow, std::span<const FlowCommand> commands);
// The commands of the row at `position`, `row`.
std::span<const FlowCommand> flowCommandsAt(const SongFlow& flow, std::uint16_t position, std::uint16_t row);

// How the song came to a row from the one before.
enum class SongMove : std::uint8_t {
    Start,        // the song's first row
    NextRow,      // the row below, in the same position
    LoopBack,     // back to the pattern loop's start, in the same position
    Jump,         // a position jump, with the row of a break beside it
    Break,        // a pattern break into the next position
    NextPosition, // past the pattern's last row into the next position
};

// Where the song is, and what its course carries from row to row.
struct SongPlace {
    std::uint16_t position = 0;
    std::uint16_t row = 0;
    SongMove move = SongMove::Start;
    std::uint16_t loopCount = 0;  // entries into a position no later in the list than the one left, modulo 256
    std::uint8_t loopStart = 0;   // the song's one pattern loop: its start row,
    std::uint8_t loopCounter = 0; // and how many more times it plays (0: no loop running)
};

// The first row of the song: row 0 of the first position that names a pattern.
SongPlace songStart(const SongFlow& flow);
// The row after `place`, with the commands of `place`'s row applied.
SongPlace nextSongRow(const SongFlow& flow, const SongPlace& place);
// The position the song goes on at after `position` when nothing jumps: the next entry that names a
// pattern, or the song's first one past the end of the list or at an entry 255.
std::uint16_t followingPosition(const SongFlow& flow, std::uint16_t position);

} // namespace sound
