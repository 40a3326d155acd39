// The flash notice before the show: how long it stays (a new key, or eight seconds of retraces),
// that the show after it is the show without it, frame for frame, and that Esc ends the start-up
// on it.
#include "platform/display.h"
#include "platform/headless/controls.h"
#include "show/show.h"
#include "show/timeline.h"
#include "show/flash_notice.h"
#include "sound/config.h"
#include "sound/devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr sound::SoundSettings NoSoundCard{sound::NoSound, -1, 0xFFFF, 0xFFFF, 0xFFFF, 44100, 0};
constexpr std::uint64_t SecondNs = 1'000'000'000;

// The retraces at which the screen shows anything but black, and each screen from the show's
// first frame on, up to `frames` of them.
struct Watch {
    std::vector<std::uint64_t> litRetraces;
    std::vector<std::vector<std::uint8_t>> screens;
    std::size_t frames = 0;
    bool showing = false;
};

void onRetrace(void* user, const std::uint8_t* memory, const std::uint8_t* dac) {
    Watch& watch = *static_cast<Watch*>(user);
    if (!watch.showing) {
        if (std::any_of(memory, memory + platform::ScreenBytes, [](std::uint8_t c) { return c != 0; }))
            watch.litRetraces.push_back(platform::headless::retraceCount());
        return;
    }
    watch.screens.emplace_back(memory, memory + platform::ScreenBytes);
    watch.screens.back().insert(watch.screens.back().end(), dac, dac + 768);
    if (watch.screens.size() == watch.frames) show::stopTimeline();
}

// startUp with or without the notice (a key other than Esc held from `keyFromNs` to
// `keyUntilNs`), then the first `frames` screens of the show.
Watch run(bool notice, std::size_t frames, bool gentle = false, std::uint64_t keyFromNs = UINT64_MAX,
          std::uint64_t keyUntilNs = UINT64_MAX) {
    Watch watch;
    watch.frames = frames;
    platform::headless::reset();
    platform::headless::holdKeyNs(keyFromNs, keyUntilNs);
    show::resetShow();
    platform::headless::setRetraceObserver(onRetrace, &watch);
    show::StartOptions options{VARTELIO_SOURCE_DIR "/vartelio.s3m", &NoSoundCard};
    options.notice = notice;
    options.gentle = gentle;
    show::startUp(options);
    watch.showing = true;
    if (frames) show::runTimeline();
    platform::headless::setRetraceObserver(nullptr, nullptr);
    show::shutDown();
    show::resetShow();
    return watch;
}

// The first retrace at or after t.
std::uint64_t retraceAt(std::uint64_t t) {
    std::uint64_t k = 0;
    while (platform::retraceStartNs(k) < t) ++k;
    return k;
}

TEST(FlashNotice, GivesWayToANewKeyOrAfterEightSeconds) {
    struct Case {
        const char* what;
        std::uint64_t keyFromNs;
        std::uint64_t keyUntilNs;
        std::uint64_t lastShown; // the notice's last retrace
    };
    const Case cases[] = {
        {"no key", UINT64_MAX, UINT64_MAX, retraceAt(show::NoticeNs)},
        {"a key at one second", SecondNs, SecondNs + SecondNs / 5, retraceAt(SecondNs)},
        // The key that started the program, still down, moves nothing on.
        {"a key held from the start", 0, 9 * SecondNs, retraceAt(show::NoticeNs)},
        {"a key held from the start and let go", 0, SecondNs / 2, retraceAt(show::NoticeNs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Watch watch = run(true, 0, false, c.keyFromNs, c.keyUntilNs);
        ASSERT_FALSE(watch.litRetraces.empty());
        EXPECT_EQ(watch.litRetraces.back(), c.lastShown);
        EXPECT_EQ(watch.litRetraces.size(), watch.litRetraces.back()) << "shown at every retrace from the first";
    }
}

TEST(FlashNotice, TheShowAfterItIsTheShowWithoutIt) {
    for (const bool gentle : {false, true}) {
        SCOPED_TRACE(gentle ? "gentle" : "default");
        const Watch without = run(false, 600, gentle);
        const Watch with = run(true, 600, gentle);
        EXPECT_TRUE(without.litRetraces.empty());
        ASSERT_EQ(with.screens.size(), without.screens.size());
        for (std::size_t k = 0; k < with.screens.size(); ++k) ASSERT_EQ(with.screens[k], without.screens[k]) << "frame " << k;
    }
}

TEST(FlashNotice, ANewEscEndsTheStartUpBeforeTheMusicAnEscStillDownDoesNot) {
    struct Case {
        const char* what;
        std::uint64_t escFromNs;
        bool leaves;
        std::uint64_t retraces; // when the start-up returns
    };
    const Case cases[] = {
        {"Esc at two seconds", 2 * SecondNs, true, retraceAt(2 * SecondNs)},
        // Down from before the notice (the setup dialog's last key, not yet seen released).
        {"Esc down from the start", 0, false, retraceAt(show::NoticeNs) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::headless::reset();
        show::resetShow();
        platform::headless::pressEscFromTimeNs(c.escFromNs);
        show::StartOptions options{VARTELIO_SOURCE_DIR "/vartelio.s3m", &NoSoundCard};
        options.notice = true;
        const show::StartOutcome outcome = show::startUp(options);
        EXPECT_EQ(outcome.started(), !c.leaves);
        EXPECT_EQ(outcome.left.how, c.leaves ? show::ShowEnd::Esc : show::ShowEnd::Playing);
        EXPECT_EQ(platform::headless::retraceCount(), c.retraces);
        EXPECT_EQ(platform::headless::currentMode(), c.leaves ? platform::ModeText : platform::ModeGraphics);
        EXPECT_EQ(platform::headless::audioState().open, !c.leaves);
        if (outcome.started()) show::shutDown();
        show::resetShow();
    }
}

} // namespace

namespace {

// The notice's keys, each a tap pressed and let go between two retraces: G gives the gentle show,
// any other key the full one (or the gentle one it was started as), Esc leaves.
TEST(FlashNotice, GGivesTheGentleShowAnotherKeyTheShowAsStartedEscLeaves) {
    struct Case {
        const char* what;
        platform::KeyPress key;
        bool startedGentle;
        show::ShowEnd how;
        bool gentle;
    };
    const Case cases[] = {
        {"G", platform::KeyPress::G, false, show::ShowEnd::Playing, true},
        {"another key", platform::KeyPress::Other, false, show::ShowEnd::Playing, false},
        {"G on the gentle notice", platform::KeyPress::G, true, show::ShowEnd::Playing, true},
        {"another key on the gentle notice", platform::KeyPress::Other, true, show::ShowEnd::Playing, true},
        {"Esc", platform::KeyPress::Esc, false, show::ShowEnd::Esc, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::headless::reset();
        show::resetShow();
        platform::headless::tapKeyAtNs(SecondNs + 1, c.key);
        show::StartOptions options{VARTELIO_SOURCE_DIR "/vartelio.s3m", &NoSoundCard};
        options.notice = true;
        options.gentle = c.startedGentle;
        const show::StartOutcome outcome = show::startUp(options);
        EXPECT_EQ(outcome.left.how, c.how);
        EXPECT_EQ(platform::headless::retraceCount(), retraceAt(SecondNs + 1) + (c.how == show::ShowEnd::Playing ? 1 : 0));
        if (outcome.started()) {
            EXPECT_EQ(show::gentleFlashes(), c.gentle);
            show::shutDown();
        }
        show::resetShow();
    }
}

} // namespace
