// How far the song clock runs ahead of the sound handed to the output device. Plays the module
// through the real sound kit and audio output (Sound Blaster 16, 44.1 kHz 16-bit stereo, or the
// rate and mode given), notes when each row's first sample is mixed and handed to the device (the
// player tells of each row start from inside the device's pull), and polls the clock every 250 µs
// to see when it shows that row. A negative lead is the clock waiting for the row to reach the
// speaker. Usage: clock_lead [module [seconds [rate [mode]]]]
#include "platform/monotonic_clock.h"
#include "sound/config.h"
#include "sound/kit.h"
#include "sound/devices.h"
#include "sound/music.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

struct Seen {
    std::uint16_t position, row, loopCount;
    std::uint64_t ns;
};

// Row starts as the player notes them, written by the audio thread, read after the run.
constexpr std::size_t MaxNotes = 1 << 16;
std::array<Seen, MaxNotes> noted;
std::atomic<std::size_t> notedCount{0};

void onRowStart(void*, const sound::RowNote& note) {
    const std::size_t i = notedCount.load(std::memory_order_relaxed);
    if (i >= MaxNotes) return;
    noted[i] = {note.place.position, note.place.row, note.place.loopCount, platform::monotonicNs()};
    notedCount.store(i + 1, std::memory_order_release);
}

void sleepNs(std::uint64_t ns) {
    timespec ts{time_t(ns / 1'000'000'000ull), long(ns % 1'000'000'000ull)};
    nanosleep(&ts, nullptr);
}

double at(const std::vector<double>& sorted, double share) {
    return sorted[std::min(sorted.size() - 1, std::size_t(share * double(sorted.size())))];
}

} // namespace

int main(int argc, char** argv) {
    const char* module = argc > 1 ? argv[1] : "vartelio.s3m";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    const auto rate = std::uint16_t(argc > 3 ? std::atoi(argv[3]) : 44100);
    const auto mode = std::uint16_t(argc > 4 ? std::atoi(argv[4]) : 10); // stereo, 16-bit
    static const sound::SoundSettings settings{sound::SoundBlaster, 5, 0x220, 5, 1, rate, mode};

    sound::setRowStartObserver(onRowStart);
    const std::uint64_t started = platform::monotonicNs();
    sound::startMusic({module, &settings});

    // The clock as the show sees it, each time it changes.
    // It reads (0, 0) before the first row has started; that first reading is no row start.
    std::vector<Seen> shown;
    sound::SongTime last{0, 0};
    const std::uint64_t end = platform::monotonicNs() + std::uint64_t(seconds * 1e9);
    while (platform::monotonicNs() < end) {
        sound::pollMusicClock();
        const sound::SongTime now = sound::MusicClock;
        if (!(now == last)) {
            shown.push_back({now.position, now.row, 0, platform::monotonicNs()});
            last = now;
        }
        sleepNs(250'000);
    }
    sound::stopMusic();

    // Each shown row against the first noted start of that row after the previous match.
    std::vector<double> leads;
    const std::size_t notes = notedCount.load(std::memory_order_acquire);
    std::size_t n = 0;
    for (const Seen& s : shown) {
        std::size_t k = n;
        while (k < notes && (noted[k].position != s.position || noted[k].row != s.row)) ++k;
        if (k == notes) continue;
        leads.push_back((double(noted[k].ns) - double(s.ns)) / 1e6);
        n = k + 1;
    }
    if (leads.size() < 2) {
        std::fprintf(stderr, "clock_lead: the clock showed %zu rows of %zu played\n", leads.size(), notes);
        return 1;
    }
    std::sort(leads.begin(), leads.end());
    std::printf("first row handed to the device %.1f ms after the music was started\n",
                (double(noted[0].ns) - double(started)) / 1e6);
    std::printf("song clock's lead over the sound handed to the device, %zu rows at %u Hz: median %.2f ms, "
                "1st percentile %.2f ms, 99th percentile %.2f ms\n",
                leads.size(), unsigned(rate), at(leads, 0.5), at(leads, 0.01), at(leads, 0.99));
    return 0;
}
