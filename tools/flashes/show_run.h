// The flash analyser over the show itself: the real timeline in virtual time on the headless
// platform, every retrace's screen handed to the analyser with its scene and song time.
#pragma once

#include "tools/flashes/analysis.h"

#include <cstdint>
#include <string>

namespace flashes {

struct ShowRun {
    std::string modulePath = "vartelio.s3m";
    bool gentle = false;
    // A show whose song never reaches its end is cut here.
    std::uint64_t maxNs = 3600ull * 1'000'000'000ull;
    // Told of every screen as well, after the analyser.
    void (*everyScreen)(void* user, const std::uint8_t* videoMemory, const std::uint8_t* dac) = nullptr;
    void* user = nullptr;
};

// How a run ended: at the show's end, or where vartelio-capture ends a song that never reaches
// it: the song come round to its start, or no row started for LongestRowNs; or at maxNs.
enum class RunEnd : std::uint8_t { ShowEnded, SongCameRound, SongStopped, TimeLimit };

// As long as a row may last before the song counts as stopped (the capture's limit).
inline constexpr std::uint64_t LongestRowNs = 360'000'000'000ull;

// False, with the reason in `error`, when the module cannot be played; nothing but a regular file
// is read (a folder, a FIFO, a device or a link loop is refused before any read).
bool analyseShow(const ShowRun& run, Report& report, std::string& error, RunEnd* end = nullptr);

} // namespace flashes
