// render-soundtrack: plays a module once through libxmp, writes it as a WAV file and reports its
// levels and the accent on each row where the show flashes: how much the sound rises there over
// the whole mix and above 2 kHz, the weakest of those rows, and any row between them that rises
// more than the flash rows around it.
// Usage: render-soundtrack [module, default vartelio.s3m] [wav file, default vartelio.wav]
#include "render.h"
#include "show_flashes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Takes a copy because sorting would disturb the caller's order. With an even count it returns the
// upper of the two middle values: 3 for {1, 2, 3, 4}.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// min_element on an empty vector returns end(), which must not be dereferenced.
double lowest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

}  // namespace

// The WAV and the level report come before the flash rows are looked up, so a failure of that
// lookup still returns 1 but only after both steps. The later sections all work on the same
// rendering.
int main(int argc, char** argv) {
    const char* modulePath = argc > 1 ? argv[1] : "vartelio.s3m";
    const char* wavPath = argc > 2 ? argv[2] : "vartelio.wav";
    std::ifstream in(modulePath, std::ios::binary);
    const std::vector<std::uint8_t> module{std::istreambuf_iterator<char>(in), {}};
    // A file that could not be opened has its fail bit set without the end-of-file bit. An empty
    // file passes this test and goes on to render.
    if (!in && !in.eof()) {
        std::fprintf(stderr, "render-soundtrack: cannot read %s\n", modulePath);
        return 1;
    }
    // At this rate the 25 ms windows of the measurements are 1102 frames long.
    const auto r = soundtrack::render(module, 44100, true);
    if (!r.error.empty()) {
        std::fprintf(stderr, "render-soundtrack: %s\n", r.error.c_str());
        return 1;
    }
    const auto wav = soundtrack::toWav(r);
    // The temporary stream is flushed and closed at the end of this statement. Binary mode keeps
    // sample bytes that equal a newline from being expanded on platforms that translate line ends.
    std::ofstream(wavPath, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                   static_cast<std::streamsize>(wav.size()));

    const auto levels = soundtrack::measureLevels(r);
    // Samples are interleaved, so the channel count divides out first: 176400 samples in stereo
    // are 88200 frames, or 2 seconds.
    const double seconds = static_cast<double>(r.samples.size()) / r.channels / r.rate;
    std::printf("%s: %.1f s, %zu row starts\n", wavPath, seconds, r.rows.size());
    std::printf("peak %.2f dBFS, rms %.2f dBFS, %zu samples at full scale\n", levels.peakDbfs, levels.rmsDbfs,
                levels.fullScaleSamples);
    for (const auto& row : r.rows) {
        if (row.at.row == 0) std::printf("  position %2d starts at %7.3f s\n", row.at.position,
                                         static_cast<double>(row.frame) / r.rate);
    }

    std::string error;
    const auto flashes = soundtrack::showFlashRows(modulePath, error);
    if (!error.empty()) {
        std::fprintf(stderr, "render-soundtrack: the show cannot run: %s\n", error.c_str());
        return 1;
    }
    // The comparison depends on order as well as content, and flashRows() is sorted by position,
    // then row. A difference is only reported; everything below goes by the rows the show gave.
    if (flashes != soundtrack::flashRows()) {
        std::printf("note: the show flashes on other rows than the score writes its accents on\n");
    }

    // The accent of each flash row as the rise over the 25 ms before its first tick.
    const auto accents = soundtrack::measureAccents(r);
    auto isFlash = [&](const soundtrack::Accent& a) {
        return std::find(flashes.begin(), flashes.end(), a.at) != flashes.end();
    };
    // Flash rows are kept as whole accents because the ranking below needs their positions; for
    // the other rows the two rises are enough for the medians.
    std::vector<soundtrack::Accent> onFlash;
    std::vector<double> flashWhole, flashHigh, otherWhole, otherHigh;
    std::printf("the rise on the %zu rows the show flashes on, over the 25 ms before each:\n", flashes.size());
    for (const auto& a : accents) {
        // Accents are walked in playing order, so the flash rows print in that order too. A flash
        // on a row that was never played has no accent and gets no line.
        if (!isFlash(a)) {
            otherWhole.push_back(a.broadbandDb);
            otherHigh.push_back(a.highDb);
            continue;
        }
        onFlash.push_back(a);
        flashWhole.push_back(a.broadbandDb);
        flashHigh.push_back(a.highDb);
        std::printf("  (%2d, %2d)  whole mix %+5.1f dB  above %.0f Hz %+5.1f dB to %6.1f dBFS\n", a.at.position, a.at.row,
                    a.broadbandDb, soundtrack::HighBandHz, a.highDb, a.highDbfs);
    }
    std::printf("flash rows: whole mix median %+.1f dB, lowest %+.1f dB; above %.0f Hz median %+.1f dB, lowest %+.1f dB\n",
                median(flashWhole), lowest(flashWhole), soundtrack::HighBandHz, median(flashHigh), lowest(flashHigh));
    std::printf("other rows: whole mix median %+.1f dB; above %.0f Hz median %+.1f dB\n", median(otherWhole),
                soundtrack::HighBandHz, median(otherHigh));

    // Ascending order puts the smallest rise first. Only this copy is reordered; accents must stay
    // in playing order for outshiningRows.
    std::sort(onFlash.begin(), onFlash.end(), [](const auto& a, const auto& b) { return a.highDb < b.highDb; });
    std::printf("weakest flash rows above %.0f Hz:", soundtrack::HighBandHz);
    // The template argument is spelled out because 8 is an int and size() is not, which std::min
    // cannot reconcile by itself. The same bound decides where the comma is left off.
    for (std::size_t i = 0; i < std::min<std::size_t>(8, onFlash.size()); ++i) {
        std::printf(" (%d, %d) %+.1f dB%s", onFlash[i].at.position, onFlash[i].at.row, onFlash[i].highDb,
                    i + 1 < std::min<std::size_t>(8, onFlash.size()) ? "," : "");
    }
    std::printf("\n");

    const auto outshining = soundtrack::outshiningRows(accents, flashes);
    // count_if returns a signed difference type, which is why it prints with %td while the sizes
    // use %zu.
    const auto brighter = std::count_if(outshining.begin(), outshining.end(), [](const auto& o) { return o.brighter; });
    std::printf("%zu other rows rise more above %.0f Hz than a flash row within a bar of them, %td of them as loud there "
                "as it (a brighter hit)%s\n",
                outshining.size(), soundtrack::HighBandHz, brighter, outshining.empty() ? "" : ":");
    // Each line pairs the row with the one flash that outshiningRows kept for it, so a row that
    // beats the flashes on both sides still appears once.
    for (const auto& o : outshining) {
        std::printf("  (%2d, %2d) %+5.1f dB to %6.1f dBFS, the flash at (%2d, %2d) %+5.1f dB to %6.1f dBFS%s\n",
                    o.row.at.position, o.row.at.row, o.row.highDb, o.row.highDbfs, o.flash.at.position, o.flash.at.row,
                    o.flash.highDb, o.flash.highDbfs, o.brighter ? "  brighter" : "");
    }
    return 0;
}
