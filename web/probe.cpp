// The page's window on the song clock, for the browser tests and the measurements: MusicClock as
// the show last polled it, and, once asked for, each row start as the player notes it with the
// index of its first frame in the sound handed to the device. The page maps that index to the
// moment the speaker plays it, and so sees how far the clock leads or trails the sound.
#include "sound/kit.h"
#include "sound/music.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>

namespace {

// The latest row starts, newest at (noted - 1) % Kept: first frame, position, row.
constexpr std::size_t Kept = 4096;
std::array<double, Kept * 3> notes{};
std::uint32_t noted = 0;

void onRowStart(void*, const sound::RowNote& note) {
    const std::size_t at = noted % Kept * 3;
    notes[at] = double(note.firstFrame);
    notes[at + 1] = note.place.position;
    notes[at + 2] = note.place.row;
    ++noted;
}

} // namespace

extern "C" {

// MusicClock as position * 64 + row.
EMSCRIPTEN_KEEPALIVE double vartelio_song_clock() { return sound::MusicClock.position * 64.0 + sound::MusicClock.row; }

// From now on the row starts are noted.
EMSCRIPTEN_KEEPALIVE void vartelio_note_rows() { sound::setRowStartObserver(onRowStart); }

EMSCRIPTEN_KEEPALIVE double vartelio_rows_noted() { return noted; }

// The ring of notes: Kept entries of (first frame, position, row).
EMSCRIPTEN_KEEPALIVE const double* vartelio_row_notes() { return notes.data(); }
}
