// Runs the real timeline with the module through the sound kit's silent device, so the song clock
// advances exactly as in the show, and notes a flash wherever the whole palette turns (nearly)
// white: a flash is the only thing that lifts every DAC entry at once, and the fade steps that
// follow it in the same frame take at most three levels off.
#include "show_flashes.h"

#include "platform/headless/controls.h"
#include "show/show.h"
#include "show/timeline.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/errors.h"
#include "sound/music.h"
#include "sound/s3m_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace soundtrack {
namespace {

// No Sound (device 4) at 44.1 kHz: the clock runs as with a card, and nothing is mixed for a host.
constexpr sound::SoundSettings SilentDevice{sound::NoSound, -1, 0xFFFF, 0xFFFF, 0xFFFF, 44100, 0};

// A screen this bright in every entry is a flash: a picture's own palette always has dark colours.
constexpr std::uint8_t WhiteLevel = 56;

struct Watch {
    SongRow polled{0, 0};
    bool white = false;  // at the last retrace
    std::vector<SongRow> rows;
};

void onFrame(void* user, int, show::FramePhase phase, sound::SongTime now) {
    if (phase != show::FramePhase::Polled) return;
    static_cast<Watch*>(user)->polled = {now.position, now.row};
}

void onRetrace(void* user, const std::uint8_t*, const std::uint8_t* dac) {
    Watch& watch = *static_cast<Watch*>(user);
    const bool white = std::all_of(dac, dac + 768, [](std::uint8_t c) { return c >= WhiteLevel; });
    if (white && !watch.white && (watch.rows.empty() || watch.rows.back() != watch.polled)) {
        watch.rows.push_back(watch.polled);
    }
    watch.white = white;
}

}  // namespace

std::vector<SongRow> showFlashRows(const std::string& modulePath, std::string& error) {
    std::ifstream in(modulePath, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!std::filesystem::is_regular_file(modulePath) || (!in.good() && !in.eof())) {
        error = modulePath + ": cannot be read";
        return {};
    }
    // The kit would end the program on a module it refuses; say why here instead.
    if (const std::uint16_t code = sound::checkS3m(bytes)) {
        error = modulePath + ": " + std::string(sound::SoundErrorMessages[code]);
        return {};
    }
    Watch watch;
    platform::headless::reset();
    show::resetShow();
    show::startUp({modulePath.c_str(), &SilentDevice, onFrame, &watch});
    platform::headless::setRetraceObserver(onRetrace, &watch);
    show::runTimeline();
    platform::headless::setRetraceObserver(nullptr, nullptr);
    show::setFrameObserver(nullptr, nullptr);
    show::shutDown();
    return watch.rows;
}

}  // namespace soundtrack
