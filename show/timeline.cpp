// The 18 scenes as one table of entry actions, fade cadence, frame body and end condition, and
// the frame loop that runs each of them: cadence, poll, body, present and Esc, end test.
#include "show/timeline.h"

#include "gfx/flashes.h"
#include "gfx/image_bank.h"
#include "gfx/palette.h"
#include "show/beats.h"
#include "show/match.h"
#include "show/player.h"
#include "show/show.h"
#include "gfx/frame.h"
#include "sound/music.h"
#include "sound/song_clock.h"

#include <array>
#include <cstddef>
#include <span>

namespace show {
namespace {

using enum gfx::ImageId;

// What one step of a scene's entry or of its frame body does.
enum class Op : std::uint8_t {
    Flicker,           // flickerEntry(32, 1.0, 1.0, 1.0)
    Draw,              // drawImage(image, x, y), palette flag clear
    LoadPalette,       // drawImage(image, 0, 0) with its palette
    Beat,              // one of the beat routines that only draw
    FlashBeat,         // one of those that flash
    FadeDown,          // fadeDownStep(amount)
    FlashWhite,        // flashWhite, or the gentle flash
    WaitRetrace,       // waitRetrace
    BlackOut,          // blackOut
    White32,           // writeDacEntry(32, 63, 63, 63)
    CaptureTarget,     // captureTargetPalette
    ResetFrameCounter, // FrameCounter := 0
};

// A step, made only in frames whose clock meets its conditions (entry steps have none).
struct Step {
    Op op = Op::Flicker;
    gfx::ImageId image = IMG_00;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t amount = 0;
    void (*beat)(sound::SongTime now) = nullptr;
    void (*flashBeat)(sound::SongTime now, gfx::Flashes& flashes) = nullptr;
    Match position = Any;
    Match row = Any;
};

constexpr Step Flicker{Op::Flicker};
constexpr Step FlashWhite{Op::FlashWhite};
constexpr Step WaitRetrace{Op::WaitRetrace};
constexpr Step BlackOut{Op::BlackOut};
constexpr Step White32{Op::White32};
constexpr Step CaptureTarget{Op::CaptureTarget};
constexpr Step ResetFrameCounter{Op::ResetFrameCounter};

constexpr Step draw(gfx::ImageId image, std::uint16_t x, std::uint16_t y) { return {Op::Draw, image, x, y}; }
constexpr Step loadPalette(gfx::ImageId image) { return {Op::LoadPalette, image}; }
constexpr Step beat(void (*routine)(sound::SongTime)) { return {Op::Beat, IMG_00, 0, 0, 0, routine}; }
constexpr Step beat(void (*routine)(sound::SongTime, gfx::Flashes&)) {
    Step step{Op::FlashBeat};
    step.flashBeat = routine;
    return step;
}
constexpr Step fadeDown(std::uint8_t step) { return {Op::FadeDown, IMG_00, 0, 0, step}; }

constexpr Step onRows(Match rows, Step step) {
    step.row = rows;
    return step;
}
constexpr Step onPosition(Match positions, Step step) {
    step.position = positions;
    return step;
}

// The steps of an entry or a body, in order.
struct Steps {
    std::array<Step, 6> items{};
    std::size_t count = 0;
};

template <typename... Each>
constexpr Steps steps(Each... each) {
    return Steps{{each...}, sizeof...(each)};
}

// A fade step in the scene's direction every `period` frames, before the poll or right after it.
enum class Fade : std::uint8_t { None, In, Out };
struct Cadence {
    Fade direction = Fade::None;
    std::uint8_t period = 0;
    bool afterPoll = false;
};

constexpr Cadence NoFade{};
constexpr Cadence fadeInEvery(std::uint8_t period) { return {Fade::In, period}; }
constexpr Cadence fadeOutEvery(std::uint8_t period) { return {Fade::Out, period}; }
constexpr Cadence fadeOutAfterPollEvery(std::uint8_t period) { return {Fade::Out, period, true}; }

// The song time after whose frame the scene gives way: a position whatever its row, or a position
// and a row. Equality tests only.
struct EndsAt {
    Match position;
    Match row;
};

constexpr EndsAt endsAt(std::uint16_t position) { return {is(position), Any}; }
constexpr EndsAt endsAt(std::uint16_t position, std::uint16_t row) { return {is(position), is(row)}; }

struct Scene {
    int number;
    const char* label;
    sound::SongTime showcase;
    Steps entry;
    Cadence cadence;
    Steps body;
    EndsAt end;
};

// Once before scene 1: the main palette captured as the target, the screen black.
constexpr Steps Prologue = steps(loadPalette(IMG_18), CaptureTarget, BlackOut, ResetFrameCounter);

// Scenes 3, 5 and 7 come in on a white flash and start their fade from black.
constexpr Steps FlashToBlack = steps(ResetFrameCounter, FlashWhite, WaitRetrace, BlackOut);

// The second half of each title card fades out from wherever the first half got to.
constexpr Steps NewCadence = steps(ResetFrameCounter);

constexpr Steps NoEntry = steps();

constexpr Scene Scenes[] = {
    {1, "first title card fades in", {0, 31}, Prologue, fadeInEvery(6), steps(Flicker, draw(IMG_04, 0, 0)), endsAt(0, 32)},
    {2, "first title card fades out", {0, 32}, NewCadence, fadeOutEvery(6), steps(Flicker, draw(IMG_04, 0, 0)), endsAt(1)},
    {3, "second title card fades in", {1, 31}, FlashToBlack, fadeInEvery(6), steps(Flicker, draw(IMG_06, 0, 0)), endsAt(1, 32)},
    {4, "second title card fades out", {1, 32}, NewCadence, fadeOutEvery(6), steps(Flicker, draw(IMG_06, 0, 0)), endsAt(2)},
    {5, "third title card fades in", {2, 31}, FlashToBlack, fadeInEvery(6), steps(Flicker, draw(IMG_05, 0, 0)), endsAt(2, 32)},
    {6, "third title card fades out", {2, 32}, NewCadence, fadeOutEvery(6), steps(Flicker, draw(IMG_05, 0, 0)), endsAt(3)},
    {7, "fourth title card fades in", {3, 23}, FlashToBlack, fadeInEvery(4), steps(Flicker, draw(IMG_03, 0, 0)), endsAt(3, 24)},
    {8, "fourth title card fades out", {3, 24}, NewCadence, fadeOutEvery(4), steps(Flicker, draw(IMG_03, 0, 0)), endsAt(3, 48)},
    {9, "the caption, black from row 60", {3, 52}, steps(FlashWhite, WaitRetrace, BlackOut, loadPalette(IMG_18), White32), NoFade,
     steps(onRows(between(0, 59), draw(IMG_07, 0, 0)), onRows(is(60), FlashWhite), onRows(is(60), WaitRetrace),
           onRows(is(60), BlackOut)),
     endsAt(4)},
    {10, "portraits cycle, flashes on the accents", {4, 6}, steps(loadPalette(IMG_18), FlashWhite), NoFade,
     steps(draw(IMG_25, 0, 0), beat(cyclePortraits), beat(flashOnAccents), fadeDown(3)), endsAt(10)},
    {11, "portrait pairs with their names", {10, 12}, NoEntry, NoFade, steps(draw(IMG_22, 0, 0), beat(showPortraitPairs), fadeDown(3)), endsAt(13, 48)},
    {12, "portraits with the emblem and the icon", {13, 58}, NoEntry, NoFade, steps(draw(IMG_25, 0, 0), beat(showPortraitOverlays), fadeDown(3)), endsAt(14, 32)},
    {13, "the colour portraits side by side", {14, 48}, steps(loadPalette(IMG_00), CaptureTarget, FlashWhite), NoFade,
     steps(fadeDown(1), draw(IMG_00, 29, 36), draw(IMG_01, 171, 36)), endsAt(15)},
    {14, "the text card", {15, 32}, steps(loadPalette(IMG_18), CaptureTarget, FlashWhite), NoFade, steps(draw(IMG_02, 0, 0), fadeDown(1)),
     endsAt(16)},
    {15, "the caption card, a flash on the beat", {16, 6}, steps(White32, CaptureTarget), NoFade,
     steps(onPosition(is(16), beat(flashEveryEighthRow)), onPosition(is(17), beat(flashOnBreakRows)),
           draw(IMG_08, 0, 0), fadeDown(3)),
     endsAt(18)},
    {16, "the colour portraits alternate", {18, 6}, steps(loadPalette(IMG_00), CaptureTarget), NoFade,
     steps(beat(alternatePortrait), beat(flashEveryEighthRow), fadeDown(3)), endsAt(24)},
    {17, "the colour portraits swap sides", {24, 14}, NoEntry, NoFade, steps(beat(swapPortraitPair), beat(flashEveryEighthRow), fadeDown(3)), endsAt(26)},
    {18, "the closing caption fades to black", {26, 8}, steps(loadPalette(IMG_18), CaptureTarget, ResetFrameCounter, FlashWhite), fadeOutAfterPollEvery(4),
     steps(draw(IMG_09, 0, 0), fadeDown(1)), endsAt(26, 63)},
};

static_assert(std::size(Scenes) == SceneCount);
static_assert([] {
    for (int i = 0; i < SceneCount; ++i)
        if (Scenes[i].number != i + 1) return false;
    return true;
}());

// The timeline's state; the main loop's only.
struct Timeline {
    // Frames since the last fade step of the current scene's fade cadence.
    std::uint8_t FrameCounter = 0;
    // The scene being run, 0 before the first.
    int scene = 0;
    // Rows heard that no end test has looked at yet: those after the row that ended the scene
    // before, when one poll heard both.
    sound::HeardRows unread{};
    // Who is told about each frame after its poll.
    FrameObserver frameObserver = nullptr;
    void* frameObserverUser = nullptr;
    // The frame loop returns after the frame in progress.
    bool stopAsked = false;
    // The frame the observer is told was presented ends its scene.
    bool presentedIsLast = false;
    // How this run flashes: full, or gentle with what its thinning remembers.
    gfx::Flashes flashes;
};
Timeline timeline;

void runStep(const Step& step, sound::SongTime now) {
    switch (step.op) {
    case Op::Flicker: gfx::flickerEntry(32, 1.0, 1.0, 1.0); break;
    case Op::Draw: gfx::drawImage(step.image, step.x, step.y, 0); break;
    case Op::LoadPalette: gfx::drawImage(step.image, 0, 0, 1); break;
    case Op::Beat: step.beat(now); break;
    case Op::FlashBeat: step.flashBeat(now, timeline.flashes); break;
    case Op::FadeDown: gfx::fadeDownStep(step.amount); break;
    case Op::FlashWhite: gfx::flash(timeline.flashes); break;
    case Op::WaitRetrace: gfx::waitRetrace(); break;
    case Op::BlackOut: gfx::blackOut(timeline.flashes); break;
    case Op::White32: gfx::writeDacEntry(32, 63, 63, 63); break;
    case Op::CaptureTarget: gfx::captureTargetPalette(); break;
    case Op::ResetFrameCounter: timeline.FrameCounter = 0; break;
    }
}

void runSteps(const Steps& steps, sound::SongTime now) {
    for (std::size_t i = 0; i < steps.count; ++i)
        if (clockMeets(steps.items[i].position, steps.items[i].row, now)) runStep(steps.items[i], now);
}

void cadenceStep(const Cadence& cadence) {
    if (cadence.direction == Fade::None) return;
    if (timeline.FrameCounter == cadence.period) {
        if (cadence.direction == Fade::In)
            gfx::fadeInStep();
        else
            gfx::fadeOutStep();
        timeline.FrameCounter = 0;
    }
    ++timeline.FrameCounter;
}

// Whether the scene's end was heard in this frame: the frame's own song time meets it, or one of
// the rows heard since the scene before ended does. A program held up for longer than a row (a
// stalled display, a stopped process) polls past rows; an end value among them still ends its
// scene instead of holding it until the song comes round again, and the rows heard after it are
// left for the next scene's end test. At the show's own pace a poll hears one row at most, and
// that row is the frame's song time.
bool endHeard(const EndsAt& end, const sound::SongPoll& poll) {
    timeline.unread = sound::joinHeardRows(timeline.unread, poll.heard);
    sound::SongTime row{};
    while (sound::takeHeardRow(timeline.unread, row))
        if (clockMeets(end.position, end.row, row)) return true;
    return clockMeets(end.position, end.row, poll.now);
}

// Runs the scene to the frame that ends it (Playing: the show goes on), or that ends the show.
ShowEnding runScene(const Scene& current) {
    timeline.scene = current.number;
    gfx::forgetDecodedImages();
    sceneStarting(current.number);
    // Entry steps have no conditions; they see the song time of the frame before.
    runSteps(current.entry, sound::MusicClock);
    for (;;) {
        if (!current.cadence.afterPoll) cadenceStep(current.cadence);
        const sound::SongPoll poll = sound::pollMusicClock();
        const sound::SongTime now = poll.now;
        if (current.cadence.afterPoll) cadenceStep(current.cadence);
        framePolled(now);
        if (timeline.frameObserver) timeline.frameObserver(timeline.frameObserverUser, timeline.scene, FramePhase::Polled, now);
        runSteps(current.body, now);
        if (const ShowEnding ending = endFrame(); ending.how != ShowEnd::Playing) return ending;
        // Whether the scene ends here is known before the observer sees the frame, so that it
        // can tell the scene's last frame from the others.
        timeline.presentedIsLast = timeline.stopAsked || endHeard(current.end, poll);
        if (timeline.frameObserver) timeline.frameObserver(timeline.frameObserverUser, timeline.scene, FramePhase::Presented, now);
        if (timeline.stopAsked) return {ShowEnd::Stopped};
        if (timeline.presentedIsLast) return {ShowEnd::Playing};
    }
}

// The table as its readers see it.
constexpr SceneView viewOf(const Scene& scene) {
    const bool anyRow = scene.end.row.count == Any.count && scene.end.row.ranges[0].first == Any.ranges[0].first &&
                        scene.end.row.ranges[0].last == Any.ranges[0].last;
    return {scene.number, scene.label,
            {scene.end.position.ranges[0].first, anyRow ? std::uint16_t(0) : scene.end.row.ranges[0].first},
            anyRow, scene.showcase};
}

constexpr std::array<SceneView, SceneCount> SceneViews = [] {
    std::array<SceneView, SceneCount> views{};
    for (std::size_t i = 0; i < views.size(); ++i) views[i] = viewOf(Scenes[i]);
    return views;
}();

} // namespace

std::span<const SceneView> scenes() { return SceneViews; }

void runSceneBody(int number, sound::SongTime now) {
    if (number >= 1 && number <= SceneCount) runSteps(Scenes[number - 1].body, now);
}

ShowEnding runTimeline() {
    timeline.unread = {};
    for (const Scene& each : Scenes) {
        if (timeline.stopAsked) return {ShowEnd::Stopped};
        if (const ShowEnding ending = runScene(each); ending.how != ShowEnd::Playing) return ending;
    }
    return {ShowEnd::LastScene};
}

void stopTimeline() { timeline.stopAsked = true; }

int currentScene() { return timeline.scene; }

void setFrameObserver(FrameObserver observer, void* user) {
    timeline.frameObserver = observer;
    timeline.frameObserverUser = user;
}

bool presentedFrameIsLast() { return timeline.presentedIsLast; }

void setGentleFlashes(bool gentle) { timeline.flashes = {gentle}; }

bool gentleFlashes() { return timeline.flashes.gentle; }

void resetTimeline() { timeline = {}; }

void restartTimeline() {
    const FrameObserver observer = timeline.frameObserver;
    void* user = timeline.frameObserverUser;
    const bool gentle = timeline.flashes.gentle;
    timeline = {};
    timeline.frameObserver = observer;
    timeline.frameObserverUser = user;
    timeline.flashes = {gentle};
}

} // namespace show
