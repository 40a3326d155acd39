// Controls of the headless platform for tests and the capture tool: the in-memory screen and DAC,
// virtual time that advances one retrace period per wait, and scripted Esc.
#pragma once

#include "platform/audio.h"
#include "platform/keyboard.h"
#include "platform/player.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

// Text mode, video memory and DAC zeroed, virtual time 0, no Esc, no listeners; the audio
// device closed, a host output present.
void reset();

std::uint8_t currentMode();
std::uint64_t retraceCount();
const std::uint8_t* dacTable(); // 768 bytes, (r, g, b) per entry

// Esc reads as down from the n-th call of escPressed on (counted from 0 since reset).
void pressEscFromQuery(std::uint64_t n);
// Esc reads as down at and after virtual time t.
void pressEscFromTimeNs(std::uint64_t t);
std::uint64_t escQueries();
// The viewer gives `command` at the retrace numbered `atRetrace` (after the screen there has been
// seen), or, when the show waits paused before then, as the next thing the pause hears; with
// WhilePaused only then.
inline constexpr std::uint64_t WhilePaused = UINT64_MAX;
void scriptCommand(std::uint64_t atRetrace, const PlayerCommand& command);
// How often the show has waited paused.
std::uint64_t pausedWaits();
// The screenshots asked for, by name; with `fail`, each answers that its folder cannot be written.
const std::vector<std::string>& screenshotsTaken();
void failScreenshots(bool fail);
// A key other than Esc reads as down from virtual time `from` until `until`.
void holdKeyNs(std::uint64_t from, std::uint64_t until);
// A key pressed and let go again at virtual time t, both before the next test sees the key down:
// only a test that keeps presses sees it.
struct Tap {
    std::uint64_t atNs;
    KeyPress key;
};
void tapKeyAtNs(std::uint64_t t, KeyPress key);

// Called after virtual time has advanced to a retrace start, after the audio device has been
// moved on to it.
using TimeListener = void (*)(void* user, std::uint64_t nowNs);
void setTimeListener(TimeListener listener, void* user);

// Called at every retrace with what the screen shows at that moment.
using RetraceObserver = void (*)(void* user, const std::uint8_t* videoMemory, const std::uint8_t* dac);
void setRetraceObserver(RetraceObserver observer, void* user);

// The virtual audio device: whether the host has an output (what detection finds), whether
// opening fails, and what is open and how much it has pulled.
void setHostAudioPresent(bool present);
void failAudioOpen(bool fail);
// The host's output stops asking for sound, as a removed or hung device does.
void stallHostAudio(bool stall);
// The open host output is lost and says so (audioLost) while it still asks for sound at its pace,
// as SDL's device does when the sound server goes; a host output opened later is not.
void loseHostAudio();
std::uint64_t audioOpens();
// The host's output takes its first buffers at once and then plays nothing until let go (and
// audioStarted says false), as a browser's audio context does before it runs.
void holdHostAudioStart(bool hold);
// What the kit has told the platform of the sound going silent, oldest first.
const std::vector<SilenceCause>& silenceReports();
struct AudioState {
    bool open = false;
    bool running = false;
    AudioSink sink = AudioSink::Host;
    AudioFormat format{};
    std::uint64_t pulls = 0;
    std::uint64_t framesPulled = 0;
    std::uint64_t framesSinceStart = 0; // pulled since the last startAudio: the next pull's first frame
    bool held = false; // paused: no pulls
    int volume = 100;  // the level asked of the output
};
AudioState audioState();

// Called with the frames of every pull, as the device would play them.
using AudioObserver = void (*)(void* user, const std::uint8_t* frames, std::uint32_t count);
void setAudioObserver(AudioObserver observer, void* user);

// The console lines written since the reset; a text screen clear shows as "<clear>".
const std::string& consoleTranscript();
void resetConsole();

} // namespace platform::headless
