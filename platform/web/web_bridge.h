// Between the web platform's C++ and its JavaScript half (library_web.js): the page's clock, the
// waits that give the browser its turn (Asyncify unwinds the show's stack there and rewinds it
// when the wait is over), the canvas, the keys and the audio context.
#pragma once

#include <cstdint>

extern "C" {

// Milliseconds on the page's clock, less the time the page was hidden.
double web_now_ms();
// True when the page was opened in deterministic mode (virtual time).
int web_deterministic();

// Gives the browser its turn until the page's clock reaches deadlineMs; while the page is hidden
// the wait goes on until it is visible again (its clock is held meanwhile).
void web_sleep_until(double deadlineMs);
// Gives the browser one turn and comes back at once (deterministic mode).
void web_yield();
// Deterministic mode: true when the page asked to hold the show at this retrace; web_hold then
// waits until the page lets it go on.
int web_hold_wanted(double retrace);
void web_hold(double retrace);

// The next key of the text screen, as a DOS key code; waits for one.
int web_next_key();
// Esc went down since the last call, or is down now.
int web_esc_down();
// The notice's keys, kept by listeners of their own: the first key pressed since the last call
// or the last forget (0 none, 1 Esc, 2 G, 3 another), keys down at the forget not counted until
// let go.
int web_take_key_press();
void web_forget_key_presses();

// A finished picture for the canvas: width x height RGBA pixels. The cursor (a text screen only)
// is drawn by the page, blinking, in `cursorColour` (0xRRGGBB); a column of -1 hides it.
void web_present(const std::uint8_t* rgba, int width, int height, int cursorColumn, int cursorRow,
                 int cursorColour);

// The audio context: opened at `rate` (the browser resamples when it cannot run at it); answers
// 0 when there is none. Frames queued play back to back from the first one.
int web_audio_open(int rate, int channels);
// Frames of the queued stream that the speaker has played so far (from the context's output
// timestamp); -1 until the context runs.
double web_audio_heard();
// The context's own output latency and the lead it needs ahead of the speaker, in frames.
double web_audio_lead_frames();
// Queues `frames` frames of float samples, `channels` planes one after the other.
void web_audio_queue(const float* samples, int frames, int channels);
// Drops what is queued and not yet played; the next frames queued begin a new stream.
void web_audio_drop();
// Holds the context (suspended, its queued sound kept) or lets it play on; the output's level 0..1.
void web_audio_hold(int held);
void web_audio_volume(double level);

// Paused: gives the browser its turn until the page pushes a command, Esc goes down or
// `timeoutMs` has passed.
void web_wait_for_command(double timeoutMs);
void web_audio_close();
// Tells the page the rest of the show is silent: 1 when its output never started playing.
void web_report_silence(int neverStarted);
}
