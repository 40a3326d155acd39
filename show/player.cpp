// The player around the show: the viewer's commands between frames, the pause that freezes the
// frame loop and the output together, chapters and seeks rebuilt from the start in virtual time,
// the volume at the output, and the bar's text.
#include "show/player.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/random.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/monotonic_clock.h"
#include "platform/player.h"
#include "platform/signals.h"
#include "show/show.h"
#include "sound/music.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace show {
namespace {

constexpr std::uint64_t Second = 1'000'000'000ull;
// Left goes to the scene before when this one began less than this long ago.
constexpr std::uint64_t PreviousSceneGapNs = 2 * Second;
// The bar stays this long after a seek, a volume change or the mouse.
constexpr std::uint64_t BarNs = 2 * Second;
constexpr int VolumeStep = 10;
// A rebuild to a time goes live at the frame boundary from which the next retrace is at or past it.
constexpr std::uint64_t RetracePeriodNs = std::uint64_t(1e9 / platform::RetraceHz);

// Where a rebuild goes live.
struct Target {
    When::Kind kind = When::Kind::Scene;
    std::uint64_t ns = 0;
    sound::SongTime song{};
    int scene = 1;
};

// The player's state. Main loop only.
struct Player {
    bool active = false;       // startPlayer was called for this run
    PlayerOptions options;
    std::uint32_t seed = 0;
    std::uint64_t originNs = 0; // monotonicNs() as the music started
    bool paused = false;
    std::uint64_t pausedAtNs = 0; // the elapsed time the pause holds
    bool pauseAfterSeek = false; // a seek asked for while paused stays paused at its moment
    bool seekAsked = false;      // runTimeline returns Seek; rebuildForSeek comes next
    bool rebuilding = false;     // virtual time: the show runs on to the target unseen
    Target target;
    int scene = 0;                                  // the scene running
    std::array<std::uint64_t, SceneCount + 1> sceneStartNs{}; // elapsed time at each scene's start
    std::uint64_t barUntilNs = 0; // monotonicNs() until which the bar shows
    std::array<char, 52> message{}; // for the bar's left, until messageUntilNs
    std::uint64_t messageUntilNs = 0;
};
Player player;

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> wholeNumber(std::string_view text) {
    if (!allDigits(text) || text.size() > 9) return std::nullopt;
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Seconds with an optional fraction ("83", "83.5"), as nanoseconds.
std::optional<std::uint64_t> seconds(std::string_view text) {
    const std::size_t dot = text.find('.');
    const auto whole = wholeNumber(text.substr(0, dot));
    if (!whole) return std::nullopt;
    std::uint64_t ns = *whole * Second;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        if (!allDigits(fraction) || fraction.size() > 9) return std::nullopt;
        std::uint64_t part = 0;
        std::from_chars(fraction.data(), fraction.data() + fraction.size(), part);
        for (std::size_t i = fraction.size(); i < 9; ++i) part *= 10;
        ns += part;
    }
    return ns;
}

// The show's elapsed time: the sound the speaker has played, held as it stood while paused.
std::uint64_t elapsedNs() { return player.paused && player.pausedAtNs ? player.pausedAtNs : sound::songElapsedNs(); }

bool songReached(sound::SongTime now, sound::SongTime target) {
    return now.position > target.position || (now.position == target.position && now.row >= target.row);
}

void setVolume(int volume, bool muted) {
    player.options.volume = std::clamp(volume, 0, 100);
    player.options.muted = muted;
    platform::setOutputVolume(muted ? 0 : player.options.volume);
    if (player.options.keepVolume) player.options.keepVolume(player.options.volume, muted);
}

void showBarFor(std::uint64_t ns) { player.barUntilNs = platform::monotonicNs() + ns; }

template <std::size_t N> void copyText(std::array<char, N>& to, const std::string& text) {
    to.fill(0);
    std::memcpy(to.data(), text.data(), std::min(text.size(), to.size() - 1));
}

// The bar as it stands now: shown on pause and for a while after a seek or the mouse.
void updateBar() {
    platform::Bar bar;
    bar.paused = player.paused;
    bar.shown = player.paused || platform::monotonicNs() < player.barUntilNs;
    bar.elapsedNs = elapsedNs();
    bar.lengthNs = sound::songLengthNs();
    bar.scene = player.scene;
    bar.volume = player.options.volume;
    bar.muted = player.options.muted;
    if (bar.shown) {
        const int scene = std::clamp(player.scene, 1, SceneCount);
        const SceneView& view = scenes()[std::size_t(scene - 1)];
        if (player.message[0] && platform::monotonicNs() < player.messageUntilNs)
            bar.left = player.message;
        else
            copyText(bar.left, minutesSeconds(elapsedNs()) + " / " + minutesSeconds(sound::songLengthNs()) + "  " +
                                   std::to_string(scene) + " " + view.label);
        char right[32];
        if (player.options.muted)
            std::snprintf(right, sizeof right, "%02u:%02u  muted", unsigned(sound::MusicClock.position), unsigned(sound::MusicClock.row));
        else
            std::snprintf(right, sizeof right, "%02u:%02u  vol %d%%", unsigned(sound::MusicClock.position),
                          unsigned(sound::MusicClock.row), player.options.volume);
        copyText(bar.right, right);
    }
    platform::showBar(bar);
}

// The frame as shown, named by the show's time and scene; one line on standard error and the bar
// say where it went, or why it did not, and the show goes on either way.
void screenshot() {
    const std::uint64_t ns = elapsedNs();
    char name[48];
    std::snprintf(name, sizeof name, "vartelio-%02llum%02llu.%02llus-scene%02d", static_cast<unsigned long long>(ns / Second / 60),
                  static_cast<unsigned long long>(ns / Second % 60), static_cast<unsigned long long>(ns % Second / 10'000'000),
                  std::clamp(player.scene, 1, SceneCount));
    const platform::Screenshot shot = platform::saveScreenshot(name);
    if (shot.saved) {
        std::fprintf(stderr, "vartelio: screenshot %s.png and %s-320x200.png saved in %s\n", name, name, shot.where.c_str());
        copyText(player.message, std::string("saved ") + name + ".png");
    } else {
        std::fprintf(stderr, "vartelio: the screenshot was not saved: %s\n", shot.where.c_str());
        copyText(player.message, "screenshot not saved (see the terminal)");
    }
    showBarFor(BarNs);
    player.messageUntilNs = player.barUntilNs;
}

// The scene a chapter key goes to, from the scene running.
Target chapter(platform::Command command) {
    Target target;
    const int scene = std::max(player.scene, 1);
    if (command == platform::Command::NextScene) target.scene = std::min(scene + 1, SceneCount);
    else if (command == platform::Command::PreviousScene)
        target.scene = scene > 1 && elapsedNs() - player.sceneStartNs[std::size_t(scene)] < PreviousSceneGapNs ? scene - 1 : scene;
    else target.scene = 1;
    return target;
}

void askSeek(Target target) {
    // A moment past the show's end is its last scene.
    const SceneView& last = scenes().back();
    const std::uint64_t length = sound::songLengthNs();
    if ((target.kind == When::Kind::Seconds && length > 0 && target.ns >= length) ||
        (target.kind == When::Kind::SongTime &&
         songReached(target.song, {last.end.position, std::uint16_t(last.end.row + 1)})))
        target = {When::Kind::Scene, 0, {}, SceneCount};
    player.target = target;
    player.seekAsked = true;
    player.pauseAfterSeek = player.paused;
}

// One command; true when it asks for a seek (the frame loop then returns).
bool take(const platform::PlayerCommand& command) {
    using platform::Command;
    switch (command.what) {
    case Command::PauseToggle: player.paused = !player.paused; break;
    case Command::NextScene:
    case Command::PreviousScene:
    case Command::Restart:
        // Right in the last scene has nowhere to go.
        if (command.what == Command::NextScene && player.scene >= SceneCount) break;
        askSeek(chapter(command.what));
        return true;
    case Command::SeekTo: {
        const std::optional<When> when = parseWhen(std::string_view(command.when.data()));
        if (!when) break;
        askSeek({when->kind, when->ns, when->song, when->scene});
        return true;
    }
    case Command::VolumeUp: setVolume(player.options.volume + VolumeStep, false); showBarFor(BarNs); break;
    case Command::VolumeDown: setVolume(player.options.volume - VolumeStep, false); showBarFor(BarNs); break;
    case Command::MuteToggle: setVolume(player.options.volume, !player.options.muted); showBarFor(BarNs); break;
    case Command::SetVolume: setVolume(command.level, false); showBarFor(BarNs); break;
    case Command::Screenshot: screenshot(); break;
    case Command::ShowBar: showBarFor(BarNs); break;
    }
    return false;
}

// Paused: the output held, the frame loop waiting on events until the viewer resumes, seeks,
// or leaves.
ShowEnding pause() {
    player.pausedAtNs = 0;
    player.pausedAtNs = elapsedNs();
    platform::holdAudio(true);
    for (;;) {
        updateBar();
        if (!player.paused) break;
        if (player.seekAsked) return {ShowEnd::Seek};
        platform::waitForCommand(Second);
        if (platform::escPressed()) return {ShowEnd::Esc};
        if (const int signal = platform::pendingSignal()) return {ShowEnd::Signal, signal};
        platform::PlayerCommand command;
        while (!player.seekAsked && player.paused && platform::takeCommand(command)) take(command);
    }
    platform::holdAudio(false);
    sound::resumeSongClock();
    return {ShowEnd::Playing};
}

void goLive() {
    player.rebuilding = false;
    gfx::setDryFrames(false);
    platform::endVirtualTime();
    showBarFor(BarNs);
    if (player.pauseAfterSeek) {
        player.paused = true;
        player.pauseAfterSeek = false;
    }
}

} // namespace

std::optional<When> parseWhen(std::string_view text) {
    When when;
    if (text.starts_with("scene:")) {
        const auto n = wholeNumber(text.substr(6));
        if (!n || *n < 1 || *n > std::uint64_t(SceneCount)) return std::nullopt;
        when.kind = When::Kind::Scene;
        when.scene = int(*n);
        return when;
    }
    const bool songAsked = text.starts_with("song:");
    if (songAsked) text.remove_prefix(5);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (songAsked) return std::nullopt;
        const auto ns = seconds(text);
        if (!ns) return std::nullopt;
        when.ns = *ns;
        return when;
    }
    const auto left = wholeNumber(text.substr(0, colon));
    const std::string_view rest = text.substr(colon + 1);
    if (!left) return std::nullopt;
    // p:r when asked for, or when it cannot be minutes and seconds of this show: a position of
    // two digits (ten minutes and more are past its end), a row of two digits below 64.
    const auto row = wholeNumber(rest);
    if (row && rest.size() == 2 && *row < 64 && *left < 256 && (songAsked || *left >= 10)) {
        when.kind = When::Kind::SongTime;
        when.song = {std::uint16_t(*left), std::uint16_t(*row)};
        return when;
    }
    if (songAsked) return std::nullopt;
    const auto secs = seconds(rest);
    const std::size_t secondDigits = std::min(rest.find('.'), rest.size());
    if (!secs || secondDigits != 2 || *secs >= 60 * Second) return std::nullopt;
    when.ns = *left * 60 * Second + *secs;
    return when;
}

std::string minutesSeconds(std::uint64_t ns) {
    const std::uint64_t s = ns / Second;
    char text[24];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60));
    return text;
}

void startPlayer(const PlayerOptions& options, std::uint32_t seed, std::uint64_t originNs) {
    player = {};
    player.active = true;
    player.options = options;
    player.seed = seed;
    player.originNs = originNs;
    platform::clearCommands();
    platform::setOutputVolume(options.muted ? 0 : std::clamp(options.volume, 0, 100));
    if (options.start && !options.originalKeys) askSeek({options.start->kind, options.start->ns, options.start->song, options.start->scene});
}

bool seekPending() { return player.active && player.seekAsked; }

ShowEnding afterFrame() {
    if (!player.active) return {ShowEnd::Playing};
    if (player.rebuilding) {
        const std::uint64_t now = platform::monotonicNs() - player.originNs;
        if (player.target.kind == When::Kind::Seconds && now + RetracePeriodNs >= player.target.ns) goLive();
        else return {ShowEnd::Playing};
    }
    if (player.options.originalKeys) {
        // The original's rule: keys other than Esc are ignored.
        platform::clearCommands();
        return {ShowEnd::Playing};
    }
    platform::PlayerCommand command;
    while (!player.seekAsked && platform::takeCommand(command)) take(command);
    if (player.seekAsked) return {ShowEnd::Seek};
    if (player.paused) return pause();
    updateBar();
    return {ShowEnd::Playing};
}

void sceneStarting(int scene) {
    if (!player.active) return;
    player.scene = scene;
    player.sceneStartNs[std::size_t(scene)] = elapsedNs();
    if (!player.rebuilding) return;
    const bool reached = (player.target.kind == When::Kind::Scene && player.target.scene == scene) ||
                         (player.target.kind == When::Kind::Seconds &&
                          platform::monotonicNs() - player.originNs + RetracePeriodNs >= player.target.ns);
    if (reached) goLive();
}

void framePolled(sound::SongTime now) {
    if (player.rebuilding && player.target.kind == When::Kind::SongTime && songReached(now, player.target.song)) goLive();
}

std::uint16_t rebuildForSeek() {
    player.seekAsked = false;
    player.rebuilding = true;
    platform::holdAudio(false);
    // The start of the show as startUp left it: mode 13h's screen, the seed, nothing captured.
    platform::beginVirtualTime(player.originNs);
    gfx::setDryFrames(true);
    std::memset(platform::videoMemory(), 0, platform::ScreenBytes);
    std::uint8_t palette[768];
    platform::defaultVgaPalette(palette);
    for (int i = 0; i < 256; ++i) platform::writeDac(std::uint8_t(i), palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    if (gfx::BackBuffer) gfx::fillBuffer(0, gfx::BackBuffer);
    gfx::resetPalette();
    gfx::seedRandom(player.seed);
    restartTimeline();
    player.scene = 0;
    return sound::restartMusic();
}

PlayerView playerView() {
    return {player.paused, player.rebuilding, player.options.volume, player.options.muted, elapsedNs(),
            sound::songLengthNs()};
}

void resetPlayer() {
    if (player.rebuilding) {
        gfx::setDryFrames(false);
        platform::endVirtualTime();
    }
    player = {};
}

} // namespace show
