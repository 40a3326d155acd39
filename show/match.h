// The conditions that the timeline and the beat routines test the frame's song time against: a
// small set of inclusive ranges that a position or a row value either falls in or not.
#pragma once

#include "sound/song_clock.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace show {

// Inclusive range of clock values; a last of 0xFFFF takes in every value from the first up.
struct ValueRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};

inline constexpr std::uint16_t AndAbove = 0xFFFF;

// Up to four ranges; a value matches when it lies in any of them.
struct Match {
    std::array<ValueRange, 4> ranges{};
    std::size_t count = 0;

    constexpr bool holds(std::uint16_t value) const {
        for (std::size_t i = 0; i < count; ++i)
            if (value >= ranges[i].first && value <= ranges[i].last) return true;
        return false;
    }
};

// Every value.
inline constexpr Match Any{{ValueRange{0, AndAbove}}, 1};

// Each of the given values, exactly: is(4, 12) holds for 4 and for 12.
template <typename... Values>
constexpr Match is(Values... values) {
    static_assert(sizeof...(values) >= 1 && sizeof...(values) <= 4);
    return Match{{ValueRange{std::uint16_t(values), std::uint16_t(values)}...}, sizeof...(values)};
}

// Any value from first to last, both included.
constexpr Match between(std::uint16_t first, std::uint16_t last) { return Match{{ValueRange{first, last}}, 1}; }

// Any value from first up (a range "60 and above").
constexpr Match atLeast(std::uint16_t first) { return between(first, AndAbove); }

// Either condition: between(0, 7) | between(16, 23) holds for 0 to 7 and for 16 to 23.
constexpr Match operator|(Match a, const Match& b) {
    for (std::size_t i = 0; i < b.count; ++i) a.ranges.at(a.count++) = b.ranges[i];
    return a;
}

// Both conditions hold for the song time polled in this frame.
constexpr bool clockMeets(const Match& position, const Match& row, sound::SongTime now) {
    return position.holds(now.position) && row.holds(now.row);
}

} // namespace show
