// The soundtrack of the show, "vartelio.s3m": the score as data and the arranger that turns it
// into an S3M module. The song plays positions 0..26, one 64-row pattern each, in order.
#pragma once

#include "tools/s3m/s3m_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundtrack {

inline constexpr int SongLength = 27;  // positions 0..26
inline constexpr int Channels = 8;

// A row of the song: an order-list position and a row of its pattern.
struct SongRow {
    int position;
    int row;
    bool operator==(const SongRow&) const = default;
};

// The rows on which the show flashes white, in playing order; the score puts a hit (drum, stab or
// crash) on each, and a bright accent above the rows around it.
std::vector<SongRow> flashRows();

// True when the cell starts a drum, stab or crash.
bool isHit(const s3m::Cell& cell);

// The whole module, or an empty module with `error` set when the score does not add up
// (a line of the wrong length, an unknown chord or symbol).
s3m::Module composeModule(std::string& error);

// The module's bytes, as committed at the project root; empty on a score error.
std::vector<std::uint8_t> composeSoundtrack(std::string& error);

}  // namespace soundtrack
