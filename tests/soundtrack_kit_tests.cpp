// The committed soundtrack through the show's own sound kit: it passes the loader's checks, and
// played in virtual time on a Sound Blaster 16 at 44100 Hz the song clock reaches (26, 63) when the
// score says and then wraps to (0, 0).
#include "sound_fixture.h"

#include "platform/monotonic_clock.h"
#include "sound/s3m_check.h"
#include "tests/scenes.h"

#include <filesystem>

namespace {

class SoundtrackThroughTheKit : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        module = testfiles::readBytes(std::filesystem::path(VARTELIO_SOURCE_DIR) / "vartelio.s3m");
        testfiles::writeBytes("vartelio.s3m", module);
        testfiles::writeBytes("MIDAS.CFG", testfiles::configBytes(3, 5, 0x220, 5, 1, 44100, 10));
    }
    std::vector<std::uint8_t> module;
};

TEST_F(SoundtrackThroughTheKit, PassesTheLoadersChecks) {
    std::vector<std::uint8_t> bytes = module;
    EXPECT_EQ(sound::checkS3m(bytes), 0);
    EXPECT_EQ(bytes, module); // nothing in it needed correcting
}

TEST_F(SoundtrackThroughTheKit, ReachesTheLastRowOnTimeThenWraps) {
    sound::startMusic();
    const std::uint64_t startNs = platform::monotonicNs();
    std::uint64_t lastRowNs = 0, wrapNs = 0;
    int previousPosition = 0, previousRow = 0;
    bool inOrder = true;
    for (int frame = 0; frame < 20000 && !wrapNs; ++frame) {
        sound::pollMusicClock();
        const int position = sound::MusicClock.position, row = sound::MusicClock.row;
        // Rows only ever move forward within a song pass: the show waits for every one it names.
        if (!lastRowNs && (position < previousPosition || (position == previousPosition && row < previousRow))) {
            inOrder = false;
        }
        if (!lastRowNs && position == testscenes::showEnd().position && row == testscenes::showEnd().row) lastRowNs = platform::monotonicNs() - startNs;
        if (lastRowNs && position == 0 && row == 0) wrapNs = platform::monotonicNs() - startNs;
        previousPosition = position;
        previousRow = row;
        gfx::waitRetrace();
    }
    sound::stopMusic();
    EXPECT_TRUE(inOrder);
    // The score: row (26, 63) starts 10362 ticks after the first row, 215.6745 s, and the song
    // wraps 10368 ticks after it, 215.8412 s. The first row starts after the song's first six
    // ticks at the header's tempo 100 (150 ms), the speaker is one 1024-frame buffer (23.2 ms)
    // behind the mixer, the player's ticks are whole frames (at tempo 100 that loses half a frame
    // a tick, 17 ms over the intro), and a poll lands in the first frame at or after each moment
    // (up to 14.3 ms).
    const double lastRow = double(lastRowNs) / 1e9, wrap = double(wrapNs) / 1e9;
    EXPECT_NEAR(lastRow, 215.6745 + 0.150 + 0.0232, 0.018 + 0.0143) << lastRow;
    EXPECT_NEAR(wrap, 215.8412 + 0.150 + 0.0232, 0.018 + 0.0143) << wrap;
}

} // namespace
