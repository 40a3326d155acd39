// What the player around the show asks of a platform: the viewer's commands (keys, clicks, the
// page's controls) in one queue, a wait for them while paused, virtual time for rebuilding the
// show's state behind a seek, the output's volume and the bar the presenter draws over the shown
// picture. The show's own logic never reads any of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// One command of the viewer. `when` is a moment in the player's words ("83.5", "1:23.5",
// "12:32", "scene:4") for SeekTo; `level` a volume of 0..100 for SetVolume.
enum class Command : std::uint8_t {
    PauseToggle,
    NextScene,     // the start of the next scene
    PreviousScene, // this scene's start, or the one before when it began less than 2 s ago
    Restart,       // from the start
    SeekTo,
    VolumeUp,
    VolumeDown,
    MuteToggle,
    SetVolume,
    Screenshot,
    ShowBar, // the mouse moved or the picture was tapped: the bar shows for a while
};
struct PlayerCommand {
    Command what = Command::PauseToggle;
    std::array<char, 24> when{};
    int level = 0;
};

// The platform's input side pushes, the player takes them once a frame (and while paused).
void pushCommand(const PlayerCommand& command);
bool takeCommand(PlayerCommand& out);
bool commandWaiting();
// Every command waiting is dropped (the original's keys, a new run).
void clearCommands();

// Paused: returns once a command is waiting, Esc is down, a signal is pending or `timeoutNs` has
// passed; in between the program sleeps on the platform's events, redrawing the shown picture
// (and its bar) on expose and resize.
void waitForCommand(std::uint64_t timeoutNs);

// Virtual time from `originNs` (monotonicNs() as the music started): until endVirtualTime, retrace
// waits return at once one period apart from the origin, monotonicNs() answers that time, nothing
// is shown, and the audio output is pulled inside the retrace waits as a virtual device would (one
// buffer ahead), its sound dropped. The output is started again by the caller after this call.
void beginVirtualTime(std::uint64_t originNs);
// Live again from the moment reached: the screen shows the next retrace, the output plays on from
// the sample virtual time has reached, and monotonicNs() goes on from virtual time without a jump.
void endVirtualTime();
bool inVirtualTime();

// The output stops at once and plays on from the same sample (pause); no pull happens meanwhile.
void holdAudio(bool held);
// The level the output plays at, 0..100 (0: silent), applied to the samples as they leave for the
// speaker; what the show renders (and a capture records) is unchanged.
void setOutputVolume(int level);

// The bar over the bottom of the shown picture: a line of the text screen's font, drawn by the
// presenter over the picture (never into video memory), shown on pause, after a seek and for a
// while after the mouse moves. The player fills it after every frame; the figures are there for
// a page that shows a bar of its own beside the picture at all times.
struct Bar {
    std::array<char, 52> left{};  // elapsed / total, the scene's number and name; or a message (where a screenshot went)
    std::array<char, 24> right{}; // position and row, volume
    bool paused = false;          // the pause mark
    bool shown = false;           // the presenter draws it now
    std::uint64_t elapsedNs = 0;
    std::uint64_t lengthNs = 0;
    int scene = 0;
    int volume = 100;
    bool muted = false;
    // The same to look at: what the presenter draws.
    bool looksLike(const Bar& other) const {
        return shown == other.shown && (!shown || (paused == other.paused && left == other.left && right == other.right));
    }
};
void showBar(const Bar& bar);
const Bar& shownBar();

// The picture shown now (video memory through the DAC; the bar is not part of it) as two PNG
// files: `name`.png at 960x720, enlarged to 4:3 as the capture tool does, and `name`-320x200.png,
// in the vartelio folder of the user's pictures folder (made when missing). `where` names the
// folder written, or says why nothing was.
struct Screenshot {
    bool saved = false;
    std::string where;
};
Screenshot saveScreenshot(const std::string& name);

} // namespace platform
