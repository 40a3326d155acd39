// What the web platform's parts tell each other: the clock (the page's, or virtual time in the
// deterministic mode), the audio device moved on at each retrace, and the text screen drawn on
// the canvas.
#pragma once

#include <cstdint>

namespace platform::web {

// Deterministic mode: every retrace wait advances virtual time by one retrace period, and the
// audio device pulls on that clock alone, exactly as the headless platform does.
bool deterministic();

// Retraces since the page started (deterministic mode: virtual time is the start of the last).
std::uint64_t retraceCount();

// Tops the audio device up to what the speaker (or virtual time) has reached by `nowNs`.
void serviceAudio(std::uint64_t nowNs);
// A seek's rebuild: the device is pulled on virtual time, its sound not played; back live, the
// sound pulled ahead of the moment reached begins the stream the speaker plays.
void setAudioUnseen(bool unseen);

// Draws text memory with the BIOS cursor on the canvas (mode 3).
void showTextScreen();

// The mode last set.
std::uint8_t currentMode();

// Readies the in-memory file system for the program's files, before the first is made.
void prepareFiles();

} // namespace platform::web
